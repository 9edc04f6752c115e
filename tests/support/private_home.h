#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace hvtest {

// A private HOME with its XDG directories for a whole test binary, so no
// test touches the user's own settings, menus or drive table; removed at
// the end.
class PrivateHome {
 public:
  PrivateHome() {
    std::string home = (std::filesystem::temp_directory_path() / "hvtest-home-XXXXXX").string();
    if (!::mkdtemp(home.data())) return;
    path_ = home;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    const std::string runtime = home + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  ~PrivateHome() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  std::string path_;
};

// A program that does nothing, at a path that stays the same for the whole
// test binary ($HOME/bin/name): desktop entries of tests name it in their
// Exec, since GIO hides entries whose program does not exist and keeps
// what it read for the life of the process.
inline std::string HomeProgram(const std::string& name, const std::string& script = "#!/bin/sh\nexit 0\n") {
  const char* home = std::getenv("HOME");
  const std::string dir = std::string(home ? home : "/tmp") + "/bin", path = dir + "/" + name;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::exists(path)) {
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(script.c_str(), f);
      std::fclose(f);
    }
    ::chmod(path.c_str(), 0755);
  }
  return path;
}

}  // namespace hvtest

#pragma once
#include <sys/stat.h>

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

}  // namespace hvtest

#pragma once
// Floppy images for tests, and the outside tools that check them: mkfs.fat
// and fsck.fat (dosfstools) and mtools.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace hvtest {

// Runs a program (found on PATH, never through a shell) with stdin from
// /dev/null; returns its exit status and its standard output in `out`.
inline int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mkfs.fat options that make each standard floppy format (mkfs.fat
// knows only the formats from 360 KB up by their size).
inline std::vector<std::string> MkfsOptions(int kilobytes) {
  switch (kilobytes) {
    case 160: return {"-M", "0xFE", "-g", "1/8", "-s", "1", "-r", "64"};
    case 180: return {"-M", "0xFC", "-g", "1/9", "-s", "1", "-r", "64"};
    case 320: return {"-M", "0xFF", "-g", "2/8", "-s", "2", "-r", "112"};
    default: return {};
  }
}

// Makes a fresh FAT image of a standard floppy size with mkfs.fat (fixed
// serial and dates), with extra options such as {"-n", "LABEL"}. Returns
// false when mkfs.fat failed.
inline bool MakeImage(const std::string& path, int kilobytes, std::vector<std::string> extra = {}) {
  std::filesystem::remove(path);
  std::vector<std::string> argv{"mkfs.fat", "-C", "--invariant"};
  for (const std::string& o : MkfsOptions(kilobytes)) argv.push_back(o);
  for (const std::string& o : extra) argv.push_back(o);
  argv.push_back(path);
  argv.push_back(std::to_string(kilobytes));
  return RunTool(argv) == 0;
}

// fsck.fat -n: 0 when the file system is clean. `report` gets its output.
inline int Fsck(const std::string& image, std::string* report = nullptr) {
  return RunTool({"fsck.fat", "-n", image}, report);
}

// Every path mtools sees in the image ("/A.TXT", "/SUB/", ...), as mdir -/ -b
// lists them, with the "::" prefix removed.
inline std::vector<std::string> MtoolsTree(const std::string& image) {
  std::string out;
  RunTool({"mdir", "-i", image, "-/", "-b", "::/"}, &out);
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (line.rfind("::", 0) == 0) paths.push_back(line.substr(2));
    start = end + 1;
  }
  return paths;
}

// A file's contents as mtype prints them; false when mtype fails.
inline bool MtoolsRead(const std::string& image, const std::string& path, std::string& contents) {
  return RunTool({"mtype", "-i", image, "::" + path}, &contents) == 0;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteHostFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

inline std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = char(rng() & 0xFF);
  return s;
}

}  // namespace hvtest

#pragma once
// Floppy images for tests, and the outside tools that check them: mkfs.fat
// and fsck.fat (dosfstools) and mtools.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace hvtest {

// Runs a checking tool (found on PATH, never through a shell); returns its
// exit status and its standard output in `out`.
inline int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  const ProgramResult r = RunProgram(argv, false);
  if (out) *out = r.output;
  return r.exitCode;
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

inline std::string RandomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = char(rng() & 0xFF);
  return s;
}

}  // namespace hvtest

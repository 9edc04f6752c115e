#pragma once
// CD-ROM images for tests, made by xorriso from trees the tests write, and
// the outside readers that list them (xorriso itself and 7-Zip).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/cdrom_image_drive.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_system.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace hvtest {

// The names the naming tests need: long ones, one past Joliet's 64
// characters, a deep tree, blanks, "%", "[", "\", ":" and bytes that are no
// UTF-8. Contents are keyed by their path in the tree ("deep/a/x.txt").
struct NamingTree {
  std::map<std::string, std::string> files;
  std::string link = "link";         // a symbolic link to the directory below
  std::string linkTarget = "deep/a";
};

inline NamingTree WriteNamingTree(const TempDir& t, const std::string& rel) {
  NamingTree tree;
  std::string data(70000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7919) >> 3);
  tree.files = {
      {"readme.txt", "Read me\n"},
      {"Mixed Case Name.Text", "mixed"},
      {"A long name with blanks, longer than the sixty-four characters of Joliet.txt", "long"},
      {std::string(230, 'n') + ".txt", "two hundred and thirty"},
      {"sp ace%[x].txt", "space"},
      {"back\\slash:colon", "escaped"},
      {"bad\xff\xfeutf", "not UTF-8"},
      {"empty", ""},
      {"data.bin", data},
      {"deep/a/b/c/d/e/f/g/h/i/j/k/deep.txt", "deep down"},
  };
  for (const auto& [path, content] : tree.files) t.WriteFile(rel + "/" + path, content);
  std::filesystem::create_directory_symlink(tree.linkTarget, t / (rel + "/" + tree.link));
  return tree;
}

// xorriso's mkisofs emulation over dir with options (xorriso writes Rock
// Ridge unless told --norock). False when it failed.
inline bool MakeIso(const std::string& dir, const std::string& image, std::vector<std::string> options) {
  std::filesystem::remove(image);
  std::vector<std::string> argv{"xorriso", "-as", "mkisofs", "-quiet"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", image, dir});
  return RunProgram(argv).exitCode == 0 && std::filesystem::exists(image);
}

// Every path xorriso finds in the image ("a", "a/b"), by its Rock Ridge
// names, or its Joliet names when asked.
inline std::set<std::string> XorrisoPaths(const std::string& image, bool joliet) {
  const ProgramResult r = RunProgram({"xorriso", "-joliet", joliet ? "on" : "off", "-indev", image, "-find"}, false);
  std::set<std::string> paths;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    const std::string line = r.output.substr(start, end - start);
    if (line.size() > 4 && line.rfind("'./", 0) == 0 && line.back() == '\'') paths.insert(line.substr(3, line.size() - 4));
    start = end + 1;
  }
  return paths;
}

// Every path 7-Zip lists in the image (it reads the Joliet tree when there is one).
inline std::set<std::string> SevenZipPaths(const std::string& image) {
  const ProgramResult r = RunProgram({"7zz", "l", "-slt", "-ba", image}, false);
  std::set<std::string> paths;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    const std::string line = r.output.substr(start, end - start);
    if (line.rfind("Path = ", 0) == 0) paths.insert(line.substr(7));
    start = end + 1;
  }
  return paths;
}

// Every path of a drive ("a", "a/b") in the names the entries have (a
// host name's escapes shown as they are), walked to at most `depth`
// levels so that a tree that never ends still ends here.
inline void DrivePaths(dos::FileSystem& fs, const dos::RelPath& dir, const std::string& prefix,
                       std::set<std::string>& out, int depth = 40) {
  if (depth == 0) return;
  for (const dos::DirEntry& e : fs.List(dir)) {
    const std::string path = prefix + dos::ShownName(e.name);
    out.insert(path);
    if ((e.attr & 0x10) && !e.symlink) {
      dos::RelPath sub = dir;
      sub.push_back(e.name);
      DrivePaths(fs, sub, path + "/", out, depth - 1);
    }
  }
}

// The whole content of a file of the drive, read through its stream.
inline std::string ReadAll(dos::FileSystem& fs, const dos::RelPath& path) {
  std::unique_ptr<dos::FileStream> f = fs.Open(path, dos::OpenMode::Read);
  std::string all;
  char buf[8192];
  for (std::size_t n; (n = f->Read(buf, sizeof buf)) > 0;) all.append(buf, n);
  f->Close();
  return all;
}

// A path of the tree as the drive's components (each a DOS name).
inline dos::RelPath DrivePath(const std::string& treePath) {
  dos::RelPath p;
  for (std::size_t b = 0, e; b <= treePath.size(); b = e + 1) {
    e = std::min(treePath.find('/', b), treePath.size());
    p.push_back(dos::DosNameOfHost(treePath.substr(b, e - b)));
  }
  return p;
}

}  // namespace hvtest

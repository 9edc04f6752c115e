// A long random sequence of operations on a volume, checked against a plain
// model of files and directories, by the driver itself, by fsck.fat and by
// mtools; and images filled by mtools read back through the driver.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "platform/fat/fat_fixture.h"

namespace hvtest {
namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Files and directories by full path folded to upper case ("SUB/A.TXT";
// the root is ""), with the name each entry is shown under.
struct Model {
  std::map<std::string, std::string> files;
  std::set<std::string> dirs{""};
  std::map<std::string, std::string> shownName;  // folded path -> its last component as shown

  bool Exists(const std::string& p) const { return files.count(p) || dirs.count(p); }
  bool DirEmpty(const std::string& d) const {
    const std::string prefix = d + "/";
    for (const auto& [p, _] : files)
      if (p.rfind(prefix, 0) == 0) return false;
    for (const std::string& p : dirs)
      if (p.rfind(prefix, 0) == 0) return false;
    return true;
  }
  // The path as the volume shows it.
  std::string Shown(const std::string& folded) const {
    std::string shown, prefix;
    if (folded.empty()) return shown;
    std::size_t start = 0;
    while (start <= folded.size()) {
      std::size_t end = folded.find('/', start);
      if (end == std::string::npos) end = folded.size();
      prefix = folded.substr(0, end);
      shown += (shown.empty() ? "" : "/") + shownName.at(prefix);
      start = end + 1;
    }
    return shown;
  }
};

std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

class FatModelTest : public FatVolumeTest, public ::testing::WithParamInterface<int> {
 protected:
  // What the driver holds, walked through List and Read, by shown path.
  void Collect(const std::string& dir, std::map<std::string, std::string>& files, std::set<std::string>& dirs) {
    for (const fat::Entry& e : Vol().List(P(dir))) {
      if (e.attr & fat::kAttrVolumeLabel) continue;
      const std::string path = Join(dir, e.name);
      if (e.attr & fat::kAttrDirectory) {
        dirs.insert(path);
        Collect(path, files, dirs);
      } else {
        files[path] = Get(path);
        EXPECT_EQ(e.size, files[path].size()) << path;
      }
    }
  }

  void CheckAgainst(const Model& model, bool readEveryFileWithMtools) {
    std::map<std::string, std::string> files, expectedFiles;
    std::set<std::string> dirs{""}, expectedDirs{""};
    Collect("", files, dirs);
    for (const std::string& d : model.dirs)
      if (!d.empty()) expectedDirs.insert(model.Shown(d));
    for (const auto& [p, c] : model.files) expectedFiles[model.Shown(p)] = c;
    EXPECT_EQ(dirs, expectedDirs);
    EXPECT_TRUE(files == expectedFiles) << "driver contents differ from the model";
    ExpectClean();
    // mtools shows the long names (and the 8.3 names of the rest) the same.
    std::set<std::string> expected, listed;
    for (const std::string& d : expectedDirs)
      if (!d.empty()) expected.insert("/" + d + "/");
    for (const auto& [p, _] : expectedFiles) expected.insert("/" + p);
    for (const std::string& p : MtoolsTree(image_)) listed.insert(p);
    EXPECT_EQ(listed, expected);
    std::size_t i = 0;
    for (const auto& [p, contents] : expectedFiles) {
      if (!readEveryFileWithMtools && i++ % 4 != 0) continue;
      // By the 8.3 path: mtools takes "[" in a long name for a wildcard.
      std::string read, shortPath;
      fat::Path prefix;
      for (const std::string& part : P(p)) {
        prefix.push_back(part);
        shortPath += "/" + Vol().Lookup(prefix)->shortName;
      }
      EXPECT_TRUE(MtoolsRead(image_, shortPath, read)) << p;
      EXPECT_TRUE(read == contents) << "mtype " << p << " differs";
    }
  }
};

TEST_P(FatModelTest, RandomOperationsMatchTheModelAndStayClean) {
  Format(GetParam());
  std::mt19937 rng(20240501 + GetParam());
  Model model;
  // Few names, so that they collide: in mixed case (lookups ignore case and
  // keep it), long ones whose aliases collide, blanks, symbols and UTF-8.
  const std::vector<std::string> names{"a.txt",           "B",
                                       "LongName.dat",    "x1.c",
                                       "DATA.BIN",        "read.me",
                                       "z",               "sub",
                                       "report_2023.txt", "report_2024.txt",
                                       "Notes.txt",       "notes.TXT",
                                       "budget 100% [draft].txt", "\xC3\xA9t\xC3\xA9 r\xC3\xA9sum\xC3\xA9.doc",
                                       "a.b.c.d",         std::string(40, 'w') + ".long extension"};
  auto pick = [&](auto& container) {
    auto it = container.begin();
    std::advance(it, rng() % container.size());
    return *it;
  };
  auto randomDir = [&] { return pick(model.dirs); };
  auto randomSize = [&]() -> std::size_t {
    const unsigned r = rng() % 10;
    return r < 6 ? rng() % 3000 : r < 9 ? rng() % 40000 : 40000 + rng() % 100000;
  };
  int diskFull = 0;
  for (int step = 0; step < 400; ++step) {
    const unsigned op = rng() % 9;
    const std::string dir = randomDir();
    const std::string& name = names[rng() % names.size()];
    const std::string path = Join(dir, Upper(name));
    const std::string typed = Join(model.Shown(dir), name);
    int code = 0;
    if (op <= 2) {  // create or replace a file
      const std::string data = RandomBytes(rng, randomSize());
      const bool existed = model.Exists(path);
      code = CodeOf([&] {
        auto f = Vol().Open(P(typed), fat::OpenMode::Create);
        model.files[path] = "";
        if (!existed) model.shownName[path] = name;
        f->Write(data.data(), data.size());
        model.files[path] = data;
      });
      if (model.dirs.count(path)) {
        EXPECT_EQ(code, fat::kAccessDenied);
      }
    } else if (op == 3 && !model.files.empty()) {  // write somewhere inside or past the end
      const auto [p, old] = pick(model.files);
      const std::size_t at = rng() % (old.size() + 2000);
      const std::string data = RandomBytes(rng, randomSize() / 4);
      code = CodeOf([&, p = p, old = old] {
        auto f = Vol().Open(P(model.Shown(p)), fat::OpenMode::ReadWrite);
        f->Seek(at);
        f->Write(data.data(), data.size());
        std::string now = old;
        // Writing nothing changes nothing, past the end too.
        if (!data.empty()) {
          if (now.size() < at + data.size()) now.resize(at + data.size(), '\0');
          now.replace(at, data.size(), data);
        }
        model.files[p] = now;
      });
    } else if (op == 4 && !model.files.empty()) {  // truncate or extend
      const auto [p, old] = pick(model.files);
      const std::size_t at = rng() % (old.size() + 3000);
      code = CodeOf([&, p = p, old = old] {
        auto f = Vol().Open(P(p), fat::OpenMode::Write);  // by the folded name
        f->Seek(at);
        f->Truncate();
        std::string now = old;
        now.resize(at, '\0');
        model.files[p] = now;
      });
    } else if (op == 5 && !model.files.empty()) {  // delete
      const std::string p = pick(model.files).first;
      code = CodeOf([&] { Vol().Remove(P(model.Shown(p))); });
      if (code == 0) model.files.erase(p);
    } else if (op == 6) {  // make a directory
      code = CodeOf([&] { Vol().MakeDir(P(typed)); });
      if (model.Exists(path)) {
        EXPECT_EQ(code, fat::kAccessDenied) << path;
      } else if (code == 0) {
        model.dirs.insert(path);
        model.shownName[path] = name;
      }
    } else if (op == 7 && model.dirs.size() > 1) {  // remove a directory
      std::string d;
      while ((d = randomDir()).empty()) {
      }
      code = CodeOf([&] { Vol().RemoveDir(P(model.Shown(d))); });
      if (model.DirEmpty(d)) {
        EXPECT_EQ(code, 0) << d;
        model.dirs.erase(d);
      } else {
        EXPECT_EQ(code, fat::kAccessDenied) << d;
      }
    } else if (op == 8) {  // rename or move a file or directory
      std::vector<std::string> all;
      for (const auto& [p, _] : model.files) all.push_back(p);
      for (const std::string& d : model.dirs)
        if (!d.empty()) all.push_back(d);
      if (all.empty()) continue;
      const std::string from = all[rng() % all.size()];
      const bool isDir = model.dirs.count(from) > 0;
      const bool intoItself = isDir && (dir == from || dir.rfind(from + "/", 0) == 0);
      code = CodeOf([&] { Vol().Rename(P(model.Shown(from)), P(typed)); });
      if (model.Exists(path) && path != from) {
        EXPECT_EQ(code, fat::kAccessDenied) << from << " -> " << path;
      } else if (intoItself) {
        EXPECT_EQ(code, fat::kAccessDenied) << from << " -> " << path;
      } else if (code == 0) {
        Model moved;
        const auto move = [&](const std::string& p) {
          return p == from || p.rfind(from + "/", 0) == 0 ? path + p.substr(from.size()) : p;
        };
        for (const auto& [p, c] : model.files) moved.files[move(p)] = c;
        moved.dirs.clear();
        for (const std::string& d : model.dirs) moved.dirs.insert(move(d));
        for (const auto& [p, n] : model.shownName) moved.shownName[move(p)] = n;
        moved.shownName[path] = name;
        model = moved;
      }
    }
    if (code == fat::kDiskFull) ++diskFull;
    ASSERT_TRUE(code == 0 || code == fat::kDiskFull || code == fat::kAccessDenied)
        << "step " << step << " op " << op << " code " << code;
    if (step % 50 == 49) {
      CheckAgainst(model, false);
      if (HasFailure()) FAIL() << "after step " << step;
    }
  }
  CheckAgainst(model, true);
  // The sequence must have run into a full disk on the small image, so that
  // the all-or-nothing allocation was exercised.
  if (GetParam() == 360) {
    EXPECT_GT(diskFull, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FatModelTest, ::testing::Values(360, 1440));

TEST_F(FatVolumeTest, ImagesFilledByMtoolsReadBackTheSame) {
  Format(720);
  std::mt19937 rng(7);
  std::map<std::string, std::string> files{
      {"EMPTY.TXT", ""},
      {"ONE.BIN", RandomBytes(rng, 1)},
      {"CLUSTER.BIN", RandomBytes(rng, 1024)},
      {"BIG.DAT", RandomBytes(rng, 150000)},
      {"DOCS/README.TXT", "read me\r\n"},
      {"DOCS/DEEP/ER/FILE.C", RandomBytes(rng, 3333)},
  };
  for (const char* d : {"::/DOCS", "::/DOCS/DEEP", "::/DOCS/DEEP/ER"}) ASSERT_EQ(RunTool({"mmd", "-i", image_, d}), 0);
  for (const auto& [p, c] : files) {
    const std::string host = dir_ / "host.bin";
    TempDir::WriteTo(host, c);
    ASSERT_EQ(RunTool({"mcopy", "-i", image_, host, "::/" + p}), 0) << p;
  }
  // A long name: mtools stores long-name entries before the short one.
  TempDir::WriteTo(dir_ / "host.bin", "long");
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, dir_ / "host.bin", "::/a long file name.text"}), 0);
  // Lower-case 8.3 names: mtools marks their case in the entry instead.
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, dir_ / "host.bin", "::/lower.txt"}), 0);
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, dir_ / "host.bin", "::/base.TXT"}), 0);

  for (const auto& [p, c] : files) EXPECT_TRUE(Get(p) == c) << p;
  std::vector<std::string> root;
  for (const fat::Entry& e : Vol().List({})) root.push_back(e.name);
  std::sort(root.begin(), root.end());
  EXPECT_EQ(root,
            (std::vector<std::string>{"BIG.DAT", "CLUSTER.BIN", "DOCS", "EMPTY.TXT", "ONE.BIN", "a long file name.text",
                                      "base.TXT", "lower.txt"}));
  EXPECT_EQ(Get("LOWER.TXT"), "long");
  EXPECT_EQ(Get("alongf~1.tex"), "long");
  EXPECT_EQ(Get("A Long File Name.TEXT"), "long");
}

}  // namespace
}  // namespace hvtest

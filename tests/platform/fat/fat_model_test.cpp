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

// Files and directories by full upper-case path ("SUB/A.TXT"); the root is "".
struct Model {
  std::map<std::string, std::string> files;
  std::set<std::string> dirs{""};

  bool Exists(const std::string& p) const { return files.count(p) || dirs.count(p); }
  bool DirEmpty(const std::string& d) const {
    const std::string prefix = d + "/";
    for (const auto& [p, _] : files)
      if (p.rfind(prefix, 0) == 0) return false;
    for (const std::string& p : dirs)
      if (p.rfind(prefix, 0) == 0) return false;
    return true;
  }
};

std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

class FatModelTest : public FatVolumeTest, public ::testing::WithParamInterface<int> {
 protected:
  // What the driver holds, walked through List and Read.
  void Collect(const std::string& dir, Model& seen) {
    for (const fat::Entry& e : Vol().List(P(dir))) {
      if (e.attr & fat::kAttrVolumeLabel) continue;
      const std::string path = Join(dir, e.name);
      if (e.attr & fat::kAttrDirectory) {
        seen.dirs.insert(path);
        Collect(path, seen);
      } else {
        seen.files[path] = Get(path);
        EXPECT_EQ(e.size, seen.files[path].size()) << path;
      }
    }
  }

  void CheckAgainst(const Model& model, bool readEveryFileWithMtools) {
    Model seen;
    Collect("", seen);
    EXPECT_EQ(seen.dirs, model.dirs);
    EXPECT_TRUE(seen.files == model.files) << "driver contents differ from the model";
    ExpectClean();
    std::set<std::string> expected, listed;
    for (const std::string& d : model.dirs)
      if (!d.empty()) expected.insert("/" + d + "/");
    for (const auto& [p, _] : model.files) expected.insert("/" + p);
    for (const std::string& p : MtoolsTree(image_)) listed.insert(Upper(p));
    EXPECT_EQ(listed, expected);
    std::size_t i = 0;
    for (const auto& [p, contents] : model.files) {
      if (!readEveryFileWithMtools && i++ % 4 != 0) continue;
      std::string read;
      EXPECT_TRUE(MtoolsRead(image_, "/" + p, read)) << p;
      EXPECT_TRUE(read == contents) << "mtype " << p << " differs";
    }
  }
};

TEST_P(FatModelTest, RandomOperationsMatchTheModelAndStayClean) {
  Format(GetParam());
  std::mt19937 rng(20240501 + GetParam());
  Model model;
  // Few names, in mixed case, so that names collide and lookups ignore case.
  const std::vector<std::string> names{"a.txt", "B", "LongName.dat", "x1.c", "DATA.BIN", "read.me", "z", "sub"};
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
    const std::string typed = Join(dir, name);
    int code = 0;
    if (op <= 2) {  // create or replace a file
      const std::string data = RandomBytes(rng, randomSize());
      code = CodeOf([&] {
        auto f = Vol().Open(P(typed), fat::OpenMode::Create);
        model.files[path] = "";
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
        auto f = Vol().Open(P(p), fat::OpenMode::ReadWrite);
        f->Seek(at);
        f->Write(data.data(), data.size());
        std::string now = old;
        if (now.size() < at + data.size()) now.resize(at + data.size(), '\0');
        now.replace(at, data.size(), data);
        model.files[p] = now;
      });
    } else if (op == 4 && !model.files.empty()) {  // truncate or extend
      const auto [p, old] = pick(model.files);
      const std::size_t at = rng() % (old.size() + 3000);
      code = CodeOf([&, p = p, old = old] {
        auto f = Vol().Open(P(p), fat::OpenMode::Write);
        f->Seek(at);
        f->Truncate();
        std::string now = old;
        now.resize(at, '\0');
        model.files[p] = now;
      });
    } else if (op == 5 && !model.files.empty()) {  // delete
      const std::string p = pick(model.files).first;
      code = CodeOf([&] { Vol().Remove(P(p)); });
      if (code == 0) model.files.erase(p);
    } else if (op == 6) {  // make a directory
      code = CodeOf([&] { Vol().MakeDir(P(typed)); });
      if (model.Exists(path))
        EXPECT_EQ(code, fat::kAccessDenied) << path;
      else if (code == 0)
        model.dirs.insert(path);
    } else if (op == 7 && model.dirs.size() > 1) {  // remove a directory
      std::string d;
      while ((d = randomDir()).empty()) {
      }
      code = CodeOf([&] { Vol().RemoveDir(P(d)); });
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
      code = CodeOf([&] { Vol().Rename(P(from), P(typed)); });
      if (model.Exists(path) && path != from) {
        EXPECT_EQ(code, fat::kAccessDenied) << from << " -> " << path;
      } else if (intoItself) {
        EXPECT_EQ(code, fat::kAccessDenied) << from << " -> " << path;
      } else if (code == 0) {
        if (!isDir) {
          const std::string data = model.files[from];
          model.files.erase(from);
          model.files[path] = data;
        } else {
          Model moved;
          for (const auto& [p, c] : model.files)
            moved.files[p == from || p.rfind(from + "/", 0) == 0 ? path + p.substr(from.size()) : p] = c;
          moved.dirs.clear();
          for (const std::string& d : model.dirs)
            moved.dirs.insert(d == from || d.rfind(from + "/", 0) == 0 ? path + d.substr(from.size()) : d);
          model = moved;
        }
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

  for (const auto& [p, c] : files) EXPECT_TRUE(Get(p) == c) << p;
  std::vector<std::string> root;
  for (const fat::Entry& e : Vol().List({})) root.push_back(e.name);
  std::sort(root.begin(), root.end());
  EXPECT_EQ(root, (std::vector<std::string>{"ALONGF~1.TEX", "BIG.DAT", "CLUSTER.BIN", "DOCS", "EMPTY.TXT", "ONE.BIN"}));
  EXPECT_EQ(Get("alongf~1.tex"), "long");
}

}  // namespace
}  // namespace hvtest

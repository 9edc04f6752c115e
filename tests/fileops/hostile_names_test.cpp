// Hostile host names through the tree operations: whatever a name holds,
// delete, copy, move and tree size act on the chosen tree and nothing else,
// the tree's files end where the operation says, and every failure is
// reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fileops/file_copy.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry under a host directory (links not followed): its path
// relative to the directory and its contents ("<dir>" for a directory).
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::string& root, const std::function<bool(const std::string&)>& skip = nullptr) {
  Snapshot s;
  if (!fs::exists(fs::symlink_status(root))) return s;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (skip && skip(rel)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    s[rel] = it->is_directory() ? "<dir>" : hvtest::ReadFile(it->path().string());
  }
  return s;
}

// One hostile entry of the tree: a file, or a directory holding one file.
struct Hostile {
  const char* what;
  std::vector<std::string> names;  // entries made side by side in the tree
  bool directory;
};

const std::vector<Hostile>& Cases() {
  static const std::vector<Hostile> cases = {
      {"backslashes climbing to a sibling", {"x\\..\\..\\keep2"}, true},
      {"backslashes climbing to a file", {"a\\..\\..\\victim.txt"}, false},
      {"a directory named like two parents", {"a\\..\\.."}, true},
      {"dots inside a name", {"..x", "a..b", "..."}, false},
      {"a colon", {"a:b", "c:"}, false},
      {"a colon naming a directory", {"b:keep2"}, true},
      {"percent signs", {"100%.txt", "%41%5C"}, false},
      {"the escape character", {"a|5Cb", "a\\b", "|", "|7C"}, false},
      {"wildcards", {"*", "?.txt", "*.*"}, false},
      {"names differing only in case", {"Notes.txt", "notes.txt", "NOTES.TXT"}, false},
      {"names longer than 8.3", {"report_2023.txt", "report_2024.txt", "a rather long name.text"}, false},
      {"invalid UTF-8", {"bad\xff\xfe.txt", "\xc3"}, false},
      {"a newline", {"new\nline.txt"}, true},
      {"brackets and spaces", {"[x] y.txt", " lead"}, false},
  };
  return cases;
}

// C: a host drive on the fixture's root: the chosen tree "tree", the
// destination "dest", and bystanders the names would reach: "keep2",
// "victim.txt", "b", "outside/keep.txt".
class HostileNames : public ::testing::TestWithParam<Hostile> {
 protected:
  HostileNames() : sys_(MakeTable()) {}

  dos::DriveTable MakeTable() {
    c_.WriteFile("keep2/k.txt", "keep2's file");
    c_.WriteFile("victim.txt", "the victim");
    c_.WriteFile("b", "sibling b");
    c_.WriteFile("outside/keep.txt", "outside");
    c_.WriteFile("tree/plain.txt", "plain");
    c_.MakeDir("dest");
    int n = 0;
    for (const std::string& name : GetParam().names) {
      const std::string content = "content " + std::to_string(n++);
      const std::string host = c_ / ("tree/" + name);
      if (GetParam().directory) {
        fs::create_directory(host);
        hvtest::TempDir::WriteTo(host + "/inner.txt", content);
      } else {
        hvtest::TempDir::WriteTo(host, content);
      }
    }
    image_ = c_ / "outside/floppy.img";
    hvtest::MakeImage(image_, 360);
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'A', dos::DriveKind::Floppy, "", 1, image_, false});
    return t;
  }

  // Everything but the tree and the destination.
  Snapshot Bystanders() const {
    return Take(c_.Path(), [](const std::string& rel) {
      return rel == "tree" || rel == "dest" || rel == "outside/floppy.img";
    });
  }
  Snapshot Tree() const { return Take(c_ / "tree"); }

  hvtest::TempDir c_;
  std::string image_;
  dos::ScopedDosSystem sys_;
};

TEST_P(HostileNames, DeleteRemovesTheTreeAndNothingElse) {
  const Snapshot before = Bystanders();
  DeleteTree("C:\\tree");
  EXPECT_FALSE(fs::exists(fs::symlink_status(c_ / "tree")));
  EXPECT_EQ(Bystanders(), before);
}

TEST_P(HostileNames, CopyAndMoveCarryEveryNameAsItIs) {
  const Snapshot before = Bystanders(), tree = Tree();
  CopyTree("C:\\tree", "C:\\dest\\copy");
  EXPECT_EQ(Take(c_ / "dest/copy"), tree);
  EXPECT_EQ(Tree(), tree) << "the source of a copy stays";
  MoveTree("C:\\tree", "C:\\dest\\moved");
  EXPECT_EQ(Take(c_ / "dest/moved"), tree);
  EXPECT_FALSE(fs::exists(c_ / "tree"));
  EXPECT_EQ(Bystanders(), before);
}

TEST_P(HostileNames, TreeSizeCountsTheTreeOnce) {
  std::int64_t expected = 0;
  for (const auto& [rel, content] : Tree())
    if (content != "<dir>") expected += std::int64_t(content.size());
  EXPECT_EQ(TreeSize("C:\\tree"), expected);
}

// A floppy cannot hold every host name: what it cannot hold is a reported
// failure, and nothing of the tree is lost.
TEST_P(HostileNames, OntoAFloppyEachFileIsCopiedOrReported) {
  const Snapshot before = Bystanders(), tree = Tree();
  hvtest::ModalScript warnings;  // a directory that cannot be made is a warning
  warnings.AnswerAllWith(vcl::mrOk);
  bool failed = false;
  try {
    MoveTree("C:\\tree", "A:\\T");
  } catch (const std::exception&) {
    failed = true;
  }
  failed = failed || !warnings.Asked().empty();
  EXPECT_EQ(Bystanders(), before);
  const Snapshot left = Tree();
  for (const auto& [rel, content] : tree) {
    if (content == "<dir>") continue;
    if (left.count(rel)) {
      EXPECT_EQ(left.at(rel), content) << rel;
      EXPECT_TRUE(failed) << rel << " was left behind by a move that reported success";
      continue;
    }
    // Moved: the floppy has it, under the DOS name of each component.
    std::string dosPath = "A:\\T";
    for (const auto& part : fs::path(rel)) dosPath = dos::JoinName(dosPath, dos::DosNameOfHost(part.string()));
    std::string read;
    try {
      auto in = dos::System().Open(dosPath, dos::OpenMode::Read);
      read.resize(std::size_t(in->Size()));
      read.resize(in->Read(read.data(), read.size()));
    } catch (const std::exception& e) {
      ADD_FAILURE() << rel << " is neither in the tree nor at " << dosPath << ": " << e.what();
      continue;
    }
    EXPECT_EQ(read, content) << rel;
  }
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileNames, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

}  // namespace

namespace {

// A host name a FAT disk cannot hold is refused saying so, with the name as
// the user knows it (not its escaped DOS form), and nothing is left behind.
TEST(FloppyNames, ANameAFatDiskCannotHoldIsToldAsTheUserKnowsIt) {
  hvtest::TempDir c;
  c.WriteFile("a:b.txt", "colon");
  const std::string image = c / "floppy.img";
  hvtest::MakeImage(image, 360);
  dos::DriveTable t = hvtest::TableWithC(c.Path());
  t.Add({'A', dos::DriveKind::Floppy, "", 1, image, false});
  dos::ScopedDosSystem sys(std::move(t));
  std::string error;
  try {
    CopyFile("C:\\" + dos::DosNameOfHost("a:b.txt"), "A:\\");
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_EQ(error,
            "Cannot create file A:\\a:b.txt. A FAT disk cannot hold the name a:b.txt: names there may not hold "
            "\\ / : * ? \" < > | or control characters, nor end in a dot or a blank.");
  EXPECT_EQ(hvtest::Fsck(image), 0);
  dos::TSearchRec rec;
  EXPECT_NE(dos::FindFirst("A:\\*.*", dos::faAnyFile & ~dos::faVolumeID, rec), 0) << "no scratch file is left";
  dos::FindClose(rec);
}

}  // namespace

// Copies to a name that is free are made at that name by an exclusive
// create: what they meet there is never replaced, and what they leave when
// they fail is nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fileops/file_copy.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/temp_dir.h"

namespace {

std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// C: a host tree, A: an empty 360 KB floppy.
class NewFileCopy : public ::testing::Test {
 protected:
  NewFileCopy() : sys_(MakeTable()) {}
  dos::DriveTable MakeTable() {
    image_ = c_ / "floppy.img";
    hvtest::MakeImage(image_, 360);
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'A', dos::DriveKind::Floppy, "", 1, image_, false});
    return t;
  }
  hvtest::TempDir c_;
  std::string image_;
  dos::ScopedDosSystem sys_;
};

// Two host names the floppy takes for one: the second file's create finds
// the first one's entry, which stays whole, and the error names both.
TEST_F(NewFileCopy, ACollisionFoundAtTheCreateKeepsWhatIsThere) {
  c_.WriteFile("t/Same.txt", "written first or second");
  c_.WriteFile("t/SAME.TXT", "the other one");
  const std::string error = ErrorOf([] { CopyTree("C:\\t", "A:\\T"); });
  EXPECT_NE(error.find("the destination already holds an entry of that name"), std::string::npos) << error;
  const std::vector<std::string> tree = hvtest::MtoolsTree(image_);
  ASSERT_EQ(tree.size(), 2u) << "the directory and one file, no scratch file";
  std::string kept;
  ASSERT_TRUE(hvtest::MtoolsRead(image_, tree[1], kept)) << tree[1];
  EXPECT_TRUE(kept == "written first or second" || kept == "the other one") << kept;
  EXPECT_NE(error.find(kept == "the other one" ? "Same.txt" : "SAME.TXT"), std::string::npos)
      << "the file not copied is named: " << error;
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

// A copy to a new name that cannot be finished removes the file it made;
// one that takes the place of an existing file goes through a scratch
// name, and the old file stays when the new one cannot be made.
TEST_F(NewFileCopy, AFailedCopyLeavesNothingAtTheNewName) {
  c_.WriteFile("big.bin", std::string(400 * 1024, 'b'));  // more than the floppy holds
  c_.WriteFile("small.txt", "small");
  EXPECT_EQ(ErrorOf([] { CopyFile("C:\\small.txt", "A:\\OLD.BIN"); }), "");
  EXPECT_NE(ErrorOf([] { CopyFile("C:\\big.bin", "A:\\NEW.BIN"); }), "");
  EXPECT_EQ(hvtest::MtoolsTree(image_), std::vector<std::string>{"/OLD.BIN"});
  EXPECT_NE(ErrorOf([] { CopyFile("C:\\big.bin", "A:\\OLD.BIN"); }), "");
  std::string kept;
  ASSERT_TRUE(hvtest::MtoolsRead(image_, "/OLD.BIN", kept));
  EXPECT_EQ(kept, "small");
  EXPECT_EQ(hvtest::MtoolsTree(image_), std::vector<std::string>{"/OLD.BIN"});
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

}  // namespace

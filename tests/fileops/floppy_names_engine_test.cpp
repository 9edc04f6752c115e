// The transfer engine on a floppy drive with long names: names keep their
// case, compare without it, and a full root directory says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fileops/FileCopy.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/temp_dir.h"

namespace {

class FloppyNamesEngine : public ::testing::Test {
 protected:
  // MakeTable stores the image path in image_ while sys_ is being initialised, so c_ and image_
  // must be declared before sys_.
  FloppyNamesEngine() : sys_(MakeTable()) {}

  dos::DriveTable MakeTable() {
    image_ = c_ / "floppy.img";
    hvtest::MakeImage(image_, 360);  // 112 root entries
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'A', dos::DriveKind::Floppy, "", 1, image_, false});
    return t;
  }
  // Gives the empty string when nothing was thrown, so a copy that wrongly succeeds fails the
  // comparison with the expected message.
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  hvtest::TempDir c_;
  std::string image_;
  dos::ScopedDosSystem sys_;
};

TEST_F(FloppyNamesEngine, LongNamesKeepTheirCaseAndCompareWithoutIt) {
  c_.WriteFile("Quarterly Report.docx", "report");
  c_.WriteFile("readme.txt", "read me");
  CopyFile("C:\\Quarterly Report.docx", "A:\\");
  CopyFile("C:\\readme.txt", "A:\\");
  std::vector<std::string> tree = hvtest::MtoolsTree(image_);
  std::sort(tree.begin(), tree.end());
  // readme.txt fits the 8.3 form and is listed in capitals; the other name needs a long entry,
  // which keeps its case.
  EXPECT_EQ(tree, (std::vector<std::string>{"/Quarterly Report.docx", "/README.TXT"}));
  // The same file under another case is the file copied, not a second one.
  EXPECT_EQ(ErrorOf([] { CopyFile("A:\\readme.txt", "A:\\README.TXT"); }),
            "Cannot create file A:\\README.TXT: it is the file copied");
  EXPECT_EQ(ErrorOf([] { CopyFile("A:\\Quarterly Report.docx", "A:\\QUARTERLY REPORT.DOCX"); }),
            "Cannot create file A:\\QUARTERLY REPORT.DOCX: it is the file copied");
  std::string read;
  // The refused copy must not have emptied the file first, since source and target are the same.
  ASSERT_TRUE(hvtest::MtoolsRead(image_, "/README.TXT", read));
  EXPECT_EQ(read, "read me");
  dos::System().MkDir("A:\\Long Directory");
  // The target differs in case from the source, yet lies inside it; a comparison by exact text
  // would miss that.
  EXPECT_EQ(ErrorOf([] { CopyTree("A:\\Long Directory", "A:\\long directory\\inner"); }),
            "Cannot copy directory A:\\Long Directory into itself");
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

TEST_F(FloppyNamesEngine, AFullRootDirectorySaysSo) {
  c_.WriteFile("f.dat", "x");
  // file0.dat to file111.dat all fit 8.3 and take one root entry each, so 112 copies fill the
  // directory exactly. The next name is just as short and fails for want of an entry.
  for (int i = 0; i < 112; ++i) CopyFile("C:\\f.dat", "A:\\file" + std::to_string(i) + ".dat");
  const std::string error = ErrorOf([] { CopyFile("C:\\f.dat", "A:\\file0217.dat"); });
  // rfind from position 0 compares the beginning only, leaving the rest of the message free.
  EXPECT_EQ(error.rfind("Cannot create file A:\\file0217.dat. The root directory of A: is full", 0), 0u) << error;
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

}  // namespace

// hvtool fat on images other systems leave behind: names that differ only
// in case, and an image cut short. Every refusal says why, exits non-zero
// and leaves the image as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fat/image_tools.h"
#include "platform/fat/raw_entries.h"
#include "support/hvtool.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

constexpr std::size_t kRoot = 19 * 512;  // 1.44 MB layout

class HvtoolFat : public ::testing::Test {
 protected:
  // Readme.txt ("one", alias README~1.TXT) beside README.TXT ("three").
  HvtoolFat() {
    EXPECT_TRUE(MakeImage(image_, 1440));
    EXPECT_EQ(RunTool({"mcopy", "-i", image_, t_.WriteFile("one", "one"), "::/A.TXT"}), 0);
    EXPECT_EQ(RunTool({"mcopy", "-i", image_, t_.WriteFile("three", "three"), "::/B.TXT"}), 0);
    std::string bytes = ReadFile(image_);
    const std::string a = bytes.substr(kRoot, 32), b = bytes.substr(kRoot + 32, 32);
    const std::size_t at = PutNamed(bytes, kRoot, Utf16("Readme.txt"), "README~1TXT", a);
    PutNamed(bytes, at, {}, "README  TXT", b);
    TempDir::WriteTo(image_, bytes);
  }
  TempDir t_;
  const std::string image_ = t_ / "a.img";
};

TEST_F(HvtoolFat, AmbiguousNamesAreRefusedAndExactNamesPickTheirEntry) {
  const std::string before = ReadFile(image_);
  ProgramResult r = Hvtool({"fat", image_, "rm", "readme.TXT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("A:\\readme.TXT matches more than one entry in drive A: (Readme.txt and README.TXT)"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(ReadFile(image_) == before);
  ASSERT_EQ(Hvtool({"fat", image_, "get", "Readme.txt", t_ / "got"}).exitCode, 0);
  EXPECT_EQ(ReadFile(t_ / "got"), "one");
  r = Hvtool({"fat", image_, "rm", "README.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(MtoolsTree(image_), std::vector<std::string>{"/Readme.txt"});
  std::string report;
  EXPECT_EQ(Fsck(image_, &report), 0) << report;
}

TEST_F(HvtoolFat, AnImageCutShortIsReportedAndLeftAlone) {
  std::filesystem::resize_file(image_, 700000);
  const std::string before = ReadFile(image_);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"fat", image_, "ls"}, {"fat", image_, "put", t_ / "one", "NEW.TXT"}}) {
    const ProgramResult r = Hvtool(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("is damaged: its image file is shorter than its file system says (1367 of 2880"),
              std::string::npos)
        << r.output;
  }
  EXPECT_TRUE(ReadFile(image_) == before);
}

}  // namespace
}  // namespace hvtest

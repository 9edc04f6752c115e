// hvtool's disk verbs as a script would use them: format, label and
// diskcopy, with every failure exiting non-zero and leaving files alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "support/run_program.h"

namespace hvtest {
namespace {

// Both tests start hvtool as a child process through this helper and judge it from outside, by
// exit code, printed text and the bytes left in the image files. The program is looked for in
// HV_BIN_DIR, or in the current directory when that is unset, and its path goes in front of the
// verb. The first test takes one image through a chain of verbs, so a step relies on what the step
// before left; the second runs a table of bad calls and then checks that the files they named are
// untouched.
ProgramResult Hvtool(std::vector<std::string> args) {
  const char* bin = std::getenv("HV_BIN_DIR");
  args.insert(args.begin(), std::string(bin ? bin : ".") + "/hvtool");
  return RunProgram(args);
}

TEST_F(DiskTest, HvtoolFormatsLabelsAndCopiesImages) {
  const std::string a = dir_ / "a.img", b = dir_ / "b.img";
  ASSERT_EQ(Hvtool({"format", a, "--type", "4", "--label", "FIRST"}).exitCode, 0);
  EXPECT_EQ(FsckFindings(a), std::vector<std::string>{});
  EXPECT_EQ(Hvtool({"label", a}).output, "FIRST\n");
  ASSERT_EQ(Hvtool({"label", a, "Second Disk"}).exitCode, 0);
  EXPECT_EQ(Hvtool({"label", a}).output, "Second Disk\n");
  ASSERT_EQ(Hvtool({"label", a, ""}).exitCode, 0);
  EXPECT_EQ(Hvtool({"label", a}).output, "\n");
  // Onto a formatted disk, and onto a new image made blank for the copy.
  ASSERT_EQ(Hvtool({"format", b, "--type", "4"}).exitCode, 0);
  ASSERT_EQ(Hvtool({"diskcopy", a, b}).exitCode, 0);
  EXPECT_TRUE(ReadFile(a) == ReadFile(b));
  const std::string c = dir_ / "new.img";
  ASSERT_EQ(Hvtool({"diskcopy", a, c}).exitCode, 0);
  EXPECT_TRUE(ReadFile(a) == ReadFile(c));
  // A 720 KB disk made by mkfs.fat, its label read and replaced.
  const std::string m = Image("m.img", 720, {"-n", "DATADISK001"});
  EXPECT_EQ(Hvtool({"label", m}).output, "DATADISK001\n");
  // Sixteen characters go in and the first eleven come back, since a FAT label holds eleven bytes:
  // a long label is cut, not refused.
  ASSERT_EQ(Hvtool({"label", m, "ABCDEFGHIJKLMNOP"}).exitCode, 0);
  EXPECT_EQ(Hvtool({"label", m}).output, "ABCDEFGHIJK\n");
  EXPECT_EQ(FsckFindings(m), std::vector<std::string>{});
}

TEST_F(DiskTest, HvtoolFailuresExitNonZeroAndSayWhy) {
  const std::string text = dir_.WriteFile("notes.txt", "a text file, not a disk");
  // 1474560 bytes is exactly 1440 KB, so the length is that of a real disk and the refusal has to
  // come from the contents.
  const std::string junk = dir_.WriteFile("junk.img", std::string(1474560, 'Z'));
  const std::string small = Image("small.img", 720), large = Image("large.img", 1440);
  const std::string before = ReadFile(small);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases{
      {{"format", text, "--type", "4"}, "not a floppy disk image"},
      {{"format", large, "--type", "9"}, "usage"},
      {{"label", junk}, "no jump instruction"},
      {{"label", text, "X"}, "is too small to be a disk image"},
      {{"diskcopy", large, small}, "Destination disk type does not match source."},
      {{"diskcopy", dir_ / "missing.img", small}, "missing.img: No such file or directory"},
      {{"diskcopy", junk, small}, "no jump instruction"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = Hvtool(c.args);
    EXPECT_NE(r.exitCode, 0) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  EXPECT_EQ(ReadFile(text), "a text file, not a disk");
  // One comparison after the loop covers the three failed copies that had this image as
  // destination.
  EXPECT_TRUE(ReadFile(small) == before);
}

}  // namespace
}  // namespace hvtest

// hvtool fat on images other systems leave behind: names that differ only
// in case, and an image cut short; and on FAT16 and FAT32 volume images of
// any size. Every refusal says why, exits non-zero and leaves the image as
// it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fat/image_tools.h"
#include "platform/fat/raw_entries.h"
#include "platform/fat/volume_images.h"
#include "support/hvtool.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

// One boot sector and two FATs of 9 sectors come first: 1 + 2 * 9 = 19, so the root directory
// starts at byte 9728.
constexpr std::size_t kRoot = 19 * 512;  // 1.44 MB layout

class HvtoolFat : public ::testing::Test {
 protected:
  // Readme.txt ("one", alias README~1.TXT) beside README.TXT ("three").
  HvtoolFat() {
    // mcopy gives both files real cluster chains and sizes; only their names are then rewritten by
    // hand in the raw directory. This relies on A.TXT and B.TXT taking the first two 32-byte slots
    // of the root.
    EXPECT_TRUE(MakeImage(image_, 1440));
    EXPECT_EQ(RunTool({"mcopy", "-i", image_, t_.WriteFile("one", "one"), "::/A.TXT"}), 0);
    EXPECT_EQ(RunTool({"mcopy", "-i", image_, t_.WriteFile("three", "three"), "::/B.TXT"}), 0);
    std::string bytes = ReadFile(image_);
    // Both entries are saved before anything is written: Readme.txt needs a long-name entry ahead
    // of its short one, so it fills both slots and covers the one that B.TXT had.
    const std::string a = bytes.substr(kRoot, 32), b = bytes.substr(kRoot + 32, 32);
    const std::size_t at = PutNamed(bytes, kRoot, Utf16("Readme.txt"), "README~1TXT", a);
    // README.TXT goes in at the offset the first call returned, with no long name, so its short
    // name is all that tells it apart.
    PutNamed(bytes, at, {}, "README  TXT", b);
    TempDir::WriteTo(image_, bytes);
  }
  TempDir t_;
  // Built from t_, so it must stay declared after it: members are initialised in declaration
  // order.
  const std::string image_ = t_ / "a.img";
};

// "readme.TXT" equals neither name exactly but both when case is ignored, so rm must refuse it. A
// name typed in its exact case selects one entry, even though the other also matches without case.
TEST_F(HvtoolFat, AmbiguousNamesAreRefusedAndExactNamesPickTheirEntry) {
  const std::string before = ReadFile(image_);
  ProgramResult r = Hvtool({"fat", image_, "rm", "readme.TXT"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("A:\\readme.TXT matches more than one entry in drive A: (Readme.txt and README.TXT)"),
            std::string::npos)
      << r.output;
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole images on a failure.
  EXPECT_TRUE(ReadFile(image_) == before);
  ASSERT_EQ(Hvtool({"fat", image_, "get", "Readme.txt", t_ / "got"}).exitCode, 0);
  EXPECT_EQ(ReadFile(t_ / "got"), "one");
  r = Hvtool({"fat", image_, "rm", "README.TXT"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(MtoolsTree(image_), std::vector<std::string>{"/Readme.txt"});
  // The check after the removal shows that the clusters of README.TXT were released and those of
  // Readme.txt left whole.
  std::string report;
  EXPECT_EQ(Fsck(image_, &report), 0) << report;
}

TEST_F(HvtoolFat, AnImageCutShortIsReportedAndLeftAlone) {
  // 700000 / 512 = 1367.2, so 1367 whole sectors remain of the 2880 that 1440 KB make; these are
  // the numbers expected in the message.
  std::filesystem::resize_file(image_, 700000);
  const std::string before = ReadFile(image_);
  // One verb that reads and one that writes: both must be refused. The file to put does exist,
  // left by the fixture, so only the image can be the cause.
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

TEST_F(HvtoolFat, HostFilesThatCannotBeReadAreNamedAndNothingIsWritten) {
  const std::string before = ReadFile(image_);
  const std::string missing = t_ / "missing", file = t_ / "one";
  // Three ways for the source to be wrong: a missing file, a missing directory, and a plain file
  // given where -r wants a directory. The wording for a missing path differs with and without -r.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {{{"put", missing, "NEW.TXT"}, missing + ": File not found"},
               {{"put", "-r", missing, "NEW"}, missing + ": no such file or directory"},
               {{"put", "-r", file, "NEW"}, file + ": not a directory"}};
  for (const auto& c : cases) {
    std::vector<std::string> args{"fat", image_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Hvtool(args);
    EXPECT_EQ(r.exitCode, 1) << c.said;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
  }
  EXPECT_TRUE(ReadFile(image_) == before);
}

// Each step builds on the image the previous one left: a tree is put, a file added, another
// removed, then the result is listed, read back and checked. Damaging the boot sector has to come
// last.
TEST(HvtoolFatVolume, VolumeImagesOfAnySizeAreServedFromTheirFirstSector) {
  const struct {
    const char* what;
    std::uint64_t bytes;
    std::vector<std::string> mkfs;
  } cases[] = {{"FAT16", 48u << 20, {"-F", "16"}}, {"FAT32", 40u << 20, {"-F", "32", "-s", "1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const std::string image = t / "volume.img";
    ASSERT_TRUE(MakeVolume(image, c.bytes, c.mkfs));
    t.WriteFile("tree/top file.txt", "top");
    // At 512 bytes per cluster, 70000 bytes take 137 clusters, so copying this file out again
    // follows a long chain.
    t.WriteFile("tree/Sub Directory/inner.bin", std::string(70000, 'i'));
    t.MakeDir("tree/Sub Directory/Empty One");
    // The target is relative to the link's own place, so it leads to the real Sub Directory beside
    // it and does not dangle.
    std::filesystem::create_directory_symlink("Sub Directory", t / "tree/linked");
    // The link is left out, and said to be; the rest is copied.
    const ProgramResult tree = Hvtool({"fat", image, "put", "-r", t / "tree", "Copied Tree"});
    // Leaving something out makes the exit status 1 even though the other entries were copied, so
    // the test goes on with the copied tree.
    EXPECT_EQ(tree.exitCode, 1);
    EXPECT_NE(tree.output.find("linked left out: a link to a directory"), std::string::npos) << tree.output;
    ASSERT_EQ(Hvtool({"fat", image, "put", t / "tree/top file.txt", "Copied Tree/second name.txt"}).exitCode, 0);
    ASSERT_EQ(Hvtool({"fat", image, "rm", "Copied Tree/top file.txt"}).exitCode, 0);
    // inner.bin is a plain 8.3 name in one case: kept as typed by the case flags.
    EXPECT_EQ(MtoolsTree(image), (std::vector<std::string>{"/Copied Tree/", "/Copied Tree/Sub Directory/",
                                                           "/Copied Tree/second name.txt",
                                                           "/Copied Tree/Sub Directory/Empty One/",
                                                           "/Copied Tree/Sub Directory/inner.bin"}));
    ASSERT_EQ(Hvtool({"fat", image, "get", "Copied Tree/Sub Directory/inner.bin", t / "got"}).exitCode, 0);
    EXPECT_EQ(ReadFile(t / "got"), std::string(70000, 'i'));
    const ProgramResult ls = Hvtool({"fat", image, "ls", "Copied Tree"});
    EXPECT_NE(ls.output.find("second name.txt"), std::string::npos) << ls.output;
    std::string report;
    EXPECT_EQ(Fsck(image, &report), 0) << report;
    // A damaged volume is named by its image in the message.
    WriteAt(image, 0x0D, std::string(1, '\3'));
    // Byte 0x0D of the boot sector holds the sectors per cluster, and 3 is no power of two. The
    // volume begins at the file's first byte, so the offset in the sector is also the offset in
    // the image.
    const ProgramResult r = Hvtool({"fat", image, "ls"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("The disk in drive volume.img: cannot be read as a FAT disk: its boot sector cannot be "
                            "trusted (sectors per cluster is not a power of two up to 128)"),
              std::string::npos)
        << r.output;
  }
}

}  // namespace
}  // namespace hvtest

// hvtool's image verbs on partitions of hard-disk images (IMAGE@N), and
// hvtool mkimage: images partitioned by sfdisk and formatted by mkfs.fat
// (MBR and GPT, a Linux partition beside the FAT ones), written through
// hvtool and read back with mtools at the partition's offset, fsck.fat on
// the partition cut out of the image, every byte outside it unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fat/image_tools.h"
#include "platform/media/media_fixture.h"
#include "support/hvtool.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

// GPT partition types as sfdisk scripts take them; the MBR script gives 83, e and c in their
// place.
constexpr char kLinuxGuid[] = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";
constexpr char kBasicDataGuid[] = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

// mtools' name for a volume at a byte offset of an image.
std::string AtOffset(const std::string& image, std::uint64_t offset) {
  // mtools takes a byte offset after "@@", so callers multiply the sector numbers of sfdisk by
  // 512.
  return image + "@@" + std::to_string(offset);
}

// A 72 MiB image: 1 FAT16, 2 FAT32, 3 Linux (random bytes), and on MBR an
// extended partition 4 holding logical FAT16 partition 5.
class PartitionedImage : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the table: true for GPT, false for MBR. Formatting comes after
  // partitioning because each mkfs.fat call needs the start and size that sfdisk reports.
  void SetUp() override {
    const bool gpt = GetParam();
    Truncated(image_, 72 * kMiB);
    if (gpt) {
      Sfdisk(image_, std::string("label: gpt\nsize=16M, type=") + kBasicDataGuid + "\nsize=40M, type=" +
                         kBasicDataGuid + "\nsize=4M, type=" + kLinuxGuid + "\n");
    } else {
      // The three primaries take 60 of the 72 MiB. The type 5 line has no size, so the extended
      // partition gets what is left, and the 8 MiB line after it becomes a logical partition,
      // which MBR numbers from 5.
      Sfdisk(image_, "label: dos\nsize=16M, type=e\nsize=40M, type=c\nsize=4M, type=83\ntype=5\nsize=8M, type=e\n");
    }
    parts_ = SfdiskJson(image_);
    // A failure here ends SetUp, and googletest then skips the test body, so no test runs on a
    // half-made image.
    ASSERT_GE(parts_.size(), 3u);
    MkfsFatAt(image_, Part(1).start, Part(1).size, {"-F", "16"});
    // One sector per cluster gives about 80,000 clusters in 40 MiB, above the 65,525 a volume
    // needs to count as FAT32. Larger clusters would fall below that.
    MkfsFatAt(image_, Part(2).start, Part(2).size, {"-F", "32", "-s", "1"});
    if (!gpt) MkfsFatAt(image_, Part(5).start, Part(5).size, {"-F", "16", "-s", "1", "-n", "LOGICAL"});
    // The fixed seed fills the Linux partition with the same bytes on every run.
    std::mt19937 rng(7);
    PutBytes(image_, Part(3).start * 512, RandomBytes(rng, Part(3).size * 512));
  }

  // Looks up by partition number, not by position in the list. An unknown number fails the test
  // without stopping it and returns a static empty entry, so the reference is still valid.
  const SfdiskEntry& Part(int number) const {
    for (const SfdiskEntry& e : parts_)
      if (e.number == number) return e;
    static const SfdiskEntry none;
    ADD_FAILURE() << "no partition " << number;
    return none;
  }
  // Joins the bytes before the partition to those after it. For 2 sectors at sector 10 that is
  // bytes 0 to 5119 and everything from 6144 on, so comparing two results shows a write that
  // strayed outside.
  std::string Outside(int number) const {
    const SfdiskEntry& p = Part(number);
    const std::string all = ReadFile(image_);
    return all.substr(0, p.start * 512) + all.substr((p.start + p.size) * 512);
  }

  // Must stay declared before image_, whose initializer uses it to build the path.
  TempDir t_;
  const std::string image_ = t_ / "disk.img";
  std::vector<SfdiskEntry> parts_;
};

TEST_P(PartitionedImage, ATreeAndALongNamePutToPartitionTwoReadBackWithOtherTools) {
  t_.WriteFile("tree/Top level file.txt", "top");
  // 70,000 bytes fill 137 of the 512-byte clusters, so reading the file back depends on a long
  // cluster chain being right.
  t_.WriteFile("tree/Sub Directory/inner.bin", std::string(70000, 'i'));
  t_.MakeDir("tree/Sub Directory/Empty");
  t_.WriteFile("A file with a rather long name.text", "long");
  // Taken before the first write, for the comparison near the end of the test.
  const std::string outside = Outside(2);
  const std::string disk2 = image_ + "@2";
  ProgramResult r = Hvtool({"fat", disk2, "put", "-r", t_ / "tree", "Tree"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = Hvtool({"fat", disk2, "put", t_ / "A file with a rather long name.text", "A file with a rather long name.text"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = Hvtool({"label", disk2, "Second"});
  ASSERT_EQ(r.exitCode, 0) << r.output;

  const std::string volume = AtOffset(image_, Part(2).start * 512);
  std::vector<std::string> tree = MtoolsTree(volume);
  // Sorted so that directory order does not matter; directories are told from files by their
  // trailing slash.
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, (std::vector<std::string>{"/A file with a rather long name.text", "/Tree/", "/Tree/Sub Directory/",
                                            "/Tree/Sub Directory/Empty/", "/Tree/Sub Directory/inner.bin",
                                            "/Tree/Top level file.txt"}));
  std::string contents;
  ASSERT_TRUE(MtoolsRead(volume, "/Tree/Sub Directory/inner.bin", contents));
  EXPECT_EQ(contents, std::string(70000, 'i'));
  ASSERT_EQ(RunTool({"mcopy", "-i", volume, "::/A file with a rather long name.text", t_ / "back"}), 0);
  EXPECT_EQ(ReadFile(t_ / "back"), "long");
  std::string out;
  RunTool({"mlabel", "-i", volume, "-s", "::"}, &out);
  EXPECT_NE(out.find("Second"), std::string::npos) << out;

  // The partition alone passes fsck.fat; nothing outside it changed.
  TempDir::WriteTo(t_ / "part2.img", ReadFile(image_).substr(Part(2).start * 512, Part(2).size * 512));
  EXPECT_EQ(Fsck(t_ / "part2.img", &out), 0) << out;
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of about 32 MiB each.
  EXPECT_TRUE(Outside(2) == outside);

  // The other FAT partitions are reached by their numbers, the logical one from 5.
  r = Hvtool({"fat", image_ + "@1", "ls"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Only the MBR image has a partition 5.
  if (!GetParam()) {
    r = Hvtool({"label", image_ + "@5"});
    EXPECT_EQ(r.output, "LOGICAL\n");
  }
}

TEST_P(PartitionedImage, PartitionsThatAreNoFatVolumeAreRefusedNamingWhatIsThere) {
  const std::string before = ReadFile(image_);
  // Each case pairs a command with a piece of the message it must give. A command listed twice has
  // two pieces checked.
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"fat", image_ + "@3", "ls"}, "Partition 3 (Linux"},
      {{"fat", image_ + "@3", "ls"}, "is not a FAT partition"},
      {{"fat", image_ + "@9", "put", t_.WriteFile("x", "x"), "X"}, "disk.img has no partition 9; its partitions: 1 ("},
      {{"label", image_ + "@0"}, "numbered from 1"},
      {{"fat", image_, "ls"}, "disk.img has several FAT partitions; its partitions: 1 ("},
      {{"fat", image_, "ls"}, "Name one as " + image_ + "@N."},
      {{"format", image_ + "@1", "--type", "4"}, "names a partition; only floppy images are formatted"},
      {{"detect", image_ + "@1"}, "names a partition; only floppy images are detected"},
      {{"diskcopy", image_ + "@1", t_ / "copy.img"}, "names a partition; only floppy disks are copied"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Hvtool(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.says;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // On MBR, number 4 is the container of the logical partition and has a message of its own; the
  // GPT image has no partition 4.
  if (!GetParam()) {
    const ProgramResult r = Hvtool({"fat", image_ + "@4", "ls"});
    EXPECT_NE(r.output.find("is the extended partition"), std::string::npos) << r.output;
  }
  // One comparison covers all the commands above, among them a put and a format that would have
  // changed the image.
  EXPECT_TRUE(ReadFile(image_) == before);
  EXPECT_FALSE(Exists(image_ + "@1"));  // format made no image of that name
}

TEST(HvtoolDamagedTable, AnOverlappedPartitionIsReadButNotWritten) {
  TempDir t;
  const std::string image = t / "mixed.img";
  MakeMixedMbr(image);
  // Partition 3 (Linux) made to reach back into partition 1.
  PutMbrEntry(image, 0, 2, 0x83, 30000, 6144);
  const std::string before = ReadFile(image);
  // Reading goes on despite the overlap: exit status 0, with the warning and the label both in the
  // output.
  ProgramResult r = Hvtool({"label", image + "@1"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("overlap"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("It is used read-only."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("PRIMARY"), std::string::npos) << r.output;
  // mkdir has to write, so the read-only state turns it into a failure, and the image must still
  // match byte for byte.
  r = Hvtool({"fat", image + "@1", "mkdir", "NEW"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("write-protected"), std::string::npos) << r.output;
  EXPECT_TRUE(ReadFile(image) == before);
}

// The lambda names the instances, so a failure reads as Mbr or Gpt instead of an index.
INSTANTIATE_TEST_SUITE_P(Tables, PartitionedImage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gpt" : "Mbr"; });

TEST(HvtoolImagePaths, AFileWhoseNameEndsInAtAndDigitsIsThatFile) {
  TempDir t;
  // Were "@2" taken as a partition number, hvtool would look for an image called "backup", which
  // does not exist here.
  const std::string floppy = t / "backup@2";
  ASSERT_TRUE(MakeImage(floppy, 1440, {"-n", "WHOLE"}));
  const ProgramResult r = Hvtool({"label", floppy});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "WHOLE\n");
}

TEST(HvtoolMkimage, NewImagesAreOnePartitionFromOneMebibyteThatOtherToolsRead) {
  // Each row holds the arguments and what must come of them: size in bytes, MBR type as sfdisk
  // prints it, and the words by which file(1) names the FAT width.
  const struct {
    const char* fat;
    const char* size;
    std::uint64_t bytes;
    const char* type;
    const char* fileSays;
  } cases[] = {{"16", "64M", 64 * kMiB, "e", "FAT (16 bit)"}, {"32", "100M", 100 * kMiB, "c", "FAT (32 bit)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fat);
    TempDir t;
    const std::string image = t / "new.img";
    ProgramResult r = Hvtool({"mkimage", image, "--size", c.size, "--fat", c.fat, "--label", "Fresh One"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(std::filesystem::file_size(image), c.bytes);
    const std::vector<SfdiskEntry> parts = SfdiskJson(image);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].start, 2048u);
    // The partition runs to the last sector: for 64M, 2048 + 129024 = 131072 sectors.
    EXPECT_EQ(parts[0].start + parts[0].size, c.bytes / 512);
    EXPECT_EQ(parts[0].type, c.type);
    EXPECT_TRUE(parts[0].bootable);
    const std::string partition = t / "part.img";
    // Sector 2048 is byte 1 MiB, and the partition reaches the end of the image, so no length is
    // needed.
    TempDir::WriteTo(partition, ReadFile(image).substr(kMiB));
    std::string out;
    EXPECT_EQ(Fsck(partition, &out), 0) << out;
    RunTool({"file", "-b", partition}, &out);
    EXPECT_NE(out.find(c.fileSays), std::string::npos) << out;
    // The boot sector's hidden sectors field must equal the partition's start sector.
    EXPECT_NE(out.find("hidden sectors 2048"), std::string::npos) << out;
    // Its one FAT partition is used without @1.
    t.WriteFile("note.txt", "a note");
    r = Hvtool({"fat", image, "put", t / "note.txt", "Note for the emulator.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string contents;
    ASSERT_TRUE(MtoolsRead(AtOffset(image, kMiB), "/Note for the emulator.txt", contents));
    EXPECT_EQ(contents, "a note");
    RunTool({"mlabel", "-i", AtOffset(image, kMiB), "-s", "::"}, &out);
    EXPECT_NE(out.find("Fresh One"), std::string::npos) << out;
  }
}

TEST(HvtoolMkimage, RefusalsSayWhyAndLeaveNoFile) {
  TempDir t;
  const std::string existing = t.WriteFile("old.img", "keep me");
  // Status 1 goes with requests that are understood but refused, 2 with arguments that do not
  // parse or are incomplete. The sizes lie outside the limits in the messages: 5G is 5120 MiB,
  // above 4095, and 3T is 3145728 MiB, above 2097151.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"mkimage", existing, "--size", "64M", "--fat", "16"}, 1, "already exists"},
      {{"mkimage", t / "a.img", "--size", "3M", "--fat", "16"}, 1, "holds from 4 MiB to 4095 MiB"},
      {{"mkimage", t / "a.img", "--size", "5G", "--fat", "16"}, 1, "holds from 4 MiB to 4095 MiB"},
      {{"mkimage", t / "a.img", "--size", "20M", "--fat", "32"}, 1, "holds from 33 MiB"},
      {{"mkimage", t / "a.img", "--size", "3T", "--fat", "32"}, 1, "2097151 MiB"},
      {{"mkimage", t / "a.img", "--size", "64M", "--fat", "32", "--label", "no/slash"}, 1, "/"},
      {{"mkimage", t / "a.img", "--size", "64MB", "--fat", "16"}, 2, "the size 64MB is not"},
      {{"mkimage", t / "a.img", "--size", "64M", "--fat", "12"}, 2, "usage: mkimage"},
      {{"mkimage", t / "a.img", "--fat", "16"}, 2, "usage: mkimage"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Hvtool(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.says;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  EXPECT_EQ(ReadFile(existing), "keep me");
  // old.img alone in the directory means that no refused command left an a.img behind, not even a
  // partial one.
  EXPECT_EQ(SortedNames(t.Path()), std::vector<std::string>{"old.img"});
}

}  // namespace
}  // namespace hvtest

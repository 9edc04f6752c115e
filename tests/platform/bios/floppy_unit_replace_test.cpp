// A floppy unit replacing its whole disk: through a scratch image renamed
// over the image at the commit, or, where that cannot be, in place with the
// boot sector written last.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/bios/int13.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

constexpr std::size_t kDiskBytes = 1474560;

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bios::ResetMachine();
    unit().SetDriveType(4);
  }
  void TearDown() override { bios::ResetMachine(); }

  static bios::FloppyUnit& unit() { return bios::Unit(0); }

  std::string Disk(const std::string& name, char fill) {
    const std::string path = dir_ / name;
    TempDir::WriteTo(path, std::string(kDiskBytes, fill));
    return path;
  }
  // The names in the directory that are scratch images.
  std::vector<std::string> Scratch() const {
    std::vector<std::string> found;
    for (const std::string& name : SortedNames(dir_.Path()))
      if (name.find(".incomplete-") != std::string::npos) found.push_back(name);
    return found;
  }
  static void WriteSector(std::uint32_t lba, char fill) {
    const std::string data(512, fill);
    ASSERT_EQ(unit().WriteBlocks(lba, 1, reinterpret_cast<const std::uint8_t*>(data.data())), bios::kOk);
  }
  static char SectorByte(std::uint32_t lba) {
    std::uint8_t data[512];
    EXPECT_EQ(unit().ReadBlocks(lba, 1, data), bios::kOk);
    return char(data[0]);
  }
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  }

  TempDir dir_;
};

TEST_F(ReplaceTest, ScratchImageTakesTheImagesPlaceOnlyAtTheCommit) {
  const std::string image = Disk("disk.img", 'A');
  ::chmod(image.c_str(), 0640);
  const ino_t before = Inode(image);
  ASSERT_TRUE(unit().Insert(image));
  const std::uint64_t media = unit().MediaId();
  ASSERT_EQ(unit().BeginReplace(bios::ReplaceSeed::kCopyOfDisk), bios::kOk);
  EXPECT_EQ(unit().Replacing(), bios::ReplaceMode::kScratch);
  ASSERT_EQ(Scratch().size(), 1u);
  EXPECT_EQ(Scratch()[0].rfind("disk.img.incomplete-", 0), 0u);
  struct stat st {};
  ::stat((dir_ / Scratch()[0]).c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  WriteSector(5, 'B');
  EXPECT_EQ(SectorByte(5), 'B');
  EXPECT_EQ(SectorByte(6), 'A');
  EXPECT_TRUE(ReadFile(image) == std::string(kDiskBytes, 'A'));
  unit().Poll();
  EXPECT_EQ(unit().MediaId(), media);  // the image itself did not change
  ASSERT_EQ(unit().CommitReplace(), bios::kOk);
  EXPECT_EQ(unit().Replacing(), bios::ReplaceMode::kNone);
  EXPECT_TRUE(Scratch().empty());
  const std::string after = ReadFile(image);
  EXPECT_EQ(after.substr(5 * 512, 512), std::string(512, 'B'));
  EXPECT_EQ(after.substr(6 * 512), std::string(kDiskBytes - 6 * 512, 'A'));
  EXPECT_NE(Inode(image), before);
  ::stat(image.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  unit().Poll();
  EXPECT_EQ(unit().MediaId(), media);  // the new image is the disk the unit holds
  // An empty seed for a format; an abort takes the disk back as it was.
  ASSERT_EQ(unit().BeginReplace(bios::ReplaceSeed::kEmpty), bios::kOk);
  EXPECT_EQ(unit().ImageSectors(), 0u);
  unit().AbortReplace();
  EXPECT_TRUE(Scratch().empty());
  EXPECT_TRUE(ReadFile(image) == after);
  EXPECT_EQ(unit().ImageSectors(), 2880u);
  EXPECT_EQ(SectorByte(5), 'B');
}

TEST_F(ReplaceTest, AReplacementWaitsWhileItsDiskIsOut) {
  const std::string first = Disk("first.img", 'A'), second = Disk("second.img", 'Z');
  ASSERT_TRUE(unit().Insert(first));
  ASSERT_EQ(unit().BeginReplace(bios::ReplaceSeed::kCopyOfDisk), bios::kOk);
  WriteSector(1, 'B');
  // Another disk in the drive is read and written as itself.
  ASSERT_TRUE(unit().Insert(second));
  EXPECT_FALSE(unit().HoldsReplacedDisk());
  EXPECT_EQ(unit().BeginReplace(bios::ReplaceSeed::kCopyOfDisk), bios::kBadCommand);
  EXPECT_EQ(SectorByte(1), 'Z');
  WriteSector(2, 'Y');
  ASSERT_TRUE(unit().Insert(first));
  EXPECT_TRUE(unit().HoldsReplacedDisk());
  EXPECT_EQ(SectorByte(1), 'B');
  WriteSector(3, 'C');
  ASSERT_EQ(unit().CommitReplace(), bios::kOk);
  const std::string written = ReadFile(first);
  EXPECT_EQ(written.substr(512, 3 * 512), std::string(512, 'B') + std::string(512, 'A') + std::string(512, 'C'));
  EXPECT_EQ(ReadFile(second).substr(2 * 512, 512), std::string(512, 'Y'));
  // The unit's end abandons a replacement still open.
  ASSERT_EQ(unit().BeginReplace(bios::ReplaceSeed::kCopyOfDisk), bios::kOk);
  WriteSector(4, 'D');
  bios::ResetMachine();
  EXPECT_TRUE(Scratch().empty());
  EXPECT_TRUE(ReadFile(first) == written);
}

TEST_F(ReplaceTest, WithoutAScratchImageTheBootSectorIsWrittenLast) {
  // A second link to the image: a rename would part the two names.
  const std::string image = Disk("disk.img", 'A');
  ASSERT_EQ(::link(image.c_str(), (dir_ / "other-name.img").c_str()), 0);
  ASSERT_TRUE(unit().Insert(image));
  ASSERT_EQ(unit().BeginReplace(bios::ReplaceSeed::kCopyOfDisk), bios::kOk);
  EXPECT_EQ(unit().Replacing(), bios::ReplaceMode::kInPlace);
  EXPECT_TRUE(Scratch().empty());
  EXPECT_FALSE(unit().WroteInPlace());
  EXPECT_TRUE(ReadFile(image) == std::string(kDiskBytes, 'A'));  // nothing written yet
  WriteSector(10, 'B');
  EXPECT_TRUE(unit().WroteInPlace());
  EXPECT_EQ(ReadFile(image).substr(0, 512), std::string(512, '\0'));  // plainly unformatted
  EXPECT_EQ(SectorByte(0), 'A');  // while the unit reads the disk as it was
  WriteSector(0, 'C');
  EXPECT_EQ(ReadFile(image).substr(0, 512), std::string(512, '\0'));
  EXPECT_EQ(SectorByte(0), 'C');
  ASSERT_EQ(unit().CommitReplace(), bios::kOk);
  std::string disk = ReadFile(image);
  EXPECT_EQ(disk.substr(0, 512), std::string(512, 'C'));
  EXPECT_EQ(disk.substr(10 * 512, 512), std::string(512, 'B'));
  EXPECT_TRUE(ReadFile(dir_ / "other-name.img") == disk);
  // Abandoned after a write, it stays unformatted.
  ASSERT_EQ(unit().BeginReplace(bios::ReplaceSeed::kCopyOfDisk), bios::kOk);
  WriteSector(20, 'D');
  unit().AbortReplace();
  disk = ReadFile(image);
  EXPECT_EQ(disk.substr(0, 512), std::string(512, '\0'));
  EXPECT_EQ(disk.substr(20 * 512, 512), std::string(512, 'D'));
  EXPECT_FALSE(unit().WroteInPlace());
}

}  // namespace
}  // namespace hvtest

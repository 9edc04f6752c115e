// New hard-disk images: the table libfdisk writes as sfdisk lists it, the
// partition window a formatter is given (checked by formatting it with
// mkfs.fat and listing it with mtools), and the sizes and paths refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/media/disk_image.h"
#include "platform/media/image_maker.h"
#include "platform/media/media_error.h"
#include "platform/media/media_fixture.h"

namespace {

using hvtest::kMiB;

// Makes hard-disk images with media::MakeHardDiskImage and compares the partition it returns with
// what independent readers find. In the first test one window passes through every step: sfdisk
// must list it, mkfs.fat formats it, DiskImage must find it again, and mdir reads the file system
// at its offset. The second test gives sizes and paths that must fail with a telling message, and
// checks that a failure neither leaves a file behind nor changes one that was there.
TEST(ImageMakerTest, OneAlignedFatPartitionFillsTheImage) {
  hvtest::TempDir dir;
  struct Case {
    media::NewFatKind kind;
    std::uint64_t bytes;
    const char* sfdiskType;
    const char* mkfsFat;
  };
  // The extra 512 bytes of the second image show that the partition's end is not rounded down to a
  // whole MiB: 40 MiB + 512 less the first MiB leaves 40894976 bytes, or 79873 sectors.
  const Case cases[] = {
      {media::NewFatKind::kFat16, 64 * kMiB, "e", "16"},
      {media::NewFatKind::kFat32, 40 * kMiB + 512, "c", "32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sfdiskType);
    const std::string image = dir / (std::string("new-") + c.sfdiskType + ".img");
    const media::NewPartition made = media::MakeHardDiskImage(image, c.bytes, c.kind);
    EXPECT_EQ(made.start, kMiB);
    EXPECT_EQ(made.bytes, c.bytes - kMiB);
    EXPECT_EQ(std::filesystem::file_size(image), c.bytes);
    const std::vector<hvtest::SfdiskEntry> listed = hvtest::SfdiskJson(image);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].number, 1);
    // sfdisk counts in 512-byte sectors and NewPartition in bytes, so a start of 1 MiB is listed
    // as 2048.
    EXPECT_EQ(listed[0].start * 512, made.start);
    EXPECT_EQ(listed[0].size * 512, made.bytes);
    EXPECT_EQ(listed[0].type, c.sfdiskType);
    EXPECT_TRUE(listed[0].bootable);

    // The window is the partition the reader finds, and a formatter can fill it.
    hvtest::MkfsFatAt(image, made.start / 512, made.bytes / 512, {"-F", c.mkfsFat, "-n", "MADE"});
    // The image is opened only after formatting, because the label checked below is written by
    // mkfs.fat.
    const auto disk = media::DiskImage::Open(image);
    ASSERT_EQ(disk->Layout().partitions.size(), 1u);
    const media::Partition& p = disk->Layout().partitions[0];
    EXPECT_TRUE(p.fat);
    EXPECT_EQ(p.start, made.start);
    EXPECT_EQ(p.bytes, made.bytes);
    EXPECT_EQ(p.fsLabel, "MADE");
    std::string listing;
    // mtools takes a byte offset after "@@", here 1048576, not a sector number.
    EXPECT_EQ(hvtest::Tool({"mdir", "-i", image + "@@" + std::to_string(made.start), "::/"}, &listing), 0)
        << listing;
  }
}

TEST(ImageMakerTest, SizesAndPathsThatCannotBeAreRefused) {
  hvtest::TempDir dir;
  const std::string existing = dir.WriteFile("taken.img", "keep me");
  struct Case {
    std::string path;
    std::uint64_t bytes;
    media::NewFatKind kind;
    const char* says;
  };
  // The limits apply to the partition, which is 1 MiB smaller than the image. A 4 MiB image
  // therefore leaves 3 MiB, too little for FAT16, and a 32 MiB one leaves 31 MiB for FAT32. The
  // huge image leaves exactly 2^41 bytes, or 2^32 sectors, one more than a 32-bit sector count can
  // hold.
  const Case cases[] = {
      {existing, 64 * kMiB, media::NewFatKind::kFat16, "already exists"},
      {dir / "odd.img", 64 * kMiB + 100, media::NewFatKind::kFat16, "whole 512-byte sectors"},
      {dir / "small16.img", 4 * kMiB, media::NewFatKind::kFat16, "A FAT16 partition holds from 4 MiB to 4095 MiB"},
      {dir / "big16.img", 5 * 1024 * kMiB, media::NewFatKind::kFat16, "A FAT16 partition holds"},
      {dir / "small32.img", 32 * kMiB, media::NewFatKind::kFat32, "A FAT32 partition holds from 33 MiB"},
      {dir / "huge32.img", (std::uint64_t(1) << 41) + kMiB, media::NewFatKind::kFat32, "A FAT32 partition holds"},
      {dir / "no/such/dir.img", 64 * kMiB, media::NewFatKind::kFat16, "cannot be created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.bytes));
    // Stays empty if nothing is thrown, so an image that is wrongly accepted fails the message
    // check.
    std::string said;
    try {
      media::MakeHardDiskImage(c.path, c.bytes, c.kind);
    } catch (const media::MediaError& e) {
      said = e.what();
    }
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The taken path is left out because its file has to survive; its contents are compared after
    // the loop.
    if (c.path != existing) {
      EXPECT_FALSE(hvtest::Exists(c.path));
    }
  }
  EXPECT_EQ(hvtest::ReadFile(existing), "keep me");
}

}  // namespace

// New hard-disk images at the edges of the sizes each FAT type allows: the
// partition table's limits and the formatter's agree, so every size the
// table takes is made whole, and one past it is refused leaving no file.
#include "disk/new_disk_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fat/fat_volume.h"
#include "platform/fat/partition_device.h"
#include "platform/media/disk_image.h"
#include "support/temp_dir.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Each accepted limit is paired with a size 512 bytes beyond it: FAT16 runs from 5 MiB to 4096
// MiB, FAT32 from 34 MiB to 2^41 bytes.
TEST(NewDiskImage, EverySizeTheTableTakesIsFormattedAndOnePastItIsRefused) {
  const struct {
    int bits;
    std::uint64_t bytes;
    bool made;
  } cases[] = {
      {16, 5 * kMiB, true},     {16, 5 * kMiB - 512, false},   {16, 4096 * kMiB, true},
      {16, 4096 * kMiB + 512, false}, {32, 34 * kMiB, true},  {32, 34 * kMiB - 512, false},
      {32, std::uint64_t(1) << 41, true}, {32, (std::uint64_t(1) << 41) + 512, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.bytes));
    // A new directory for each case, so the existence check cannot meet an image left by an
    // earlier one.
    hvtest::TempDir dir;
    NewDiskImageRequest r;
    r.path = dir / "disk.img";
    r.bytes = c.bytes;
    r.fatBits = c.bits;
    r.label = "EDGE";
    const std::string failed = MakeNewDiskImage(r);
    // An empty text means success; any other text is the reason, printed when the outcome is not
    // the expected one.
    EXPECT_EQ(failed.empty(), c.made) << failed;
    EXPECT_EQ(std::filesystem::exists(r.path), c.made);
    if (!c.made) continue;
    fat::PartitionDevice device(media::PartitionWindow(media::DiskImage::Open(r.path), 1));
    fat::Volume volume(device);
    ASSERT_TRUE(volume.Ready());
    EXPECT_EQ(volume.Layout().fatBits, c.bits);
    EXPECT_EQ(volume.Label().value_or(""), "EDGE");
    // A FAT32 root directory is itself a cluster chain and takes one cluster even when empty.
    // FAT16 keeps its root outside the data clusters, so there all of them are free.
    EXPECT_EQ(volume.FreeSpace().freeClusters, volume.FreeSpace().totalClusters - (c.bits == 32 ? 1 : 0));
  }
}

// A single suffix letter in either case is taken, so "64MB" fails. 99999999999999999999 is beyond
// 2^64 by itself, while 17000000000000 fits and only overflows once multiplied by 2^40.
TEST(NewDiskImage, SizesAreReadWithBinarySuffixes) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {{"1048576", 1048576},       {"512K", 512 * 1024}, {"64m", 64 * kMiB},
               {"2G", 2048 * kMiB},        {"2T", std::uint64_t(2) << 40},
               {"", std::nullopt},         {"M", std::nullopt},  {"64MB", std::nullopt},
               {"-5M", std::nullopt},      {"1.5G", std::nullopt},
               {"99999999999999999999", std::nullopt}, {"17000000000000T", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseImageSize(c.text), c.bytes) << c.text;
}

}  // namespace

// New FAT16 and FAT32 volumes, checked with the tools that own the format
// (fsck.fat, mtools, file, 7-Zip) and with the volume's own reader, at the
// sizes around each type's limits.
#include "platform/fat/fat_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/fat/fat_volume.h"
#include "platform/fat/forwarding_device.h"
#include "platform/fat/host_copy.h"
#include "platform/fat/image_file_device.h"
#include "platform/fat/volume_images.h"

namespace {

using hvtest::LeAt;
using hvtest::ReadAt;
using hvtest::RunTool;

constexpr std::uint32_t kSerial = 0x1234ABCD;
constexpr std::time_t kStamp = 1700000000;

// A sparse image file of `sectors` zero sectors.
std::string SparseImage(const hvtest::TempDir& dir, std::uint32_t sectors) {
  const std::string path = dir / "volume.img";
  std::filesystem::remove(path);
  { std::ofstream create(path); }
  std::filesystem::resize_file(path, std::uint64_t(sectors) * 512);
  return path;
}

fat::VolumeLayout FormatImage(const std::string& path, int bits, const std::string& label,
                              std::uint32_t hidden = 2048) {
  fat::ImageFileDevice device;
  EXPECT_TRUE(device.Open(path));
  fat::FormatOptions o;
  o.fatBits = bits;
  o.label = label;
  o.hiddenSectors = hidden;
  o.serial = kSerial;
  o.stamp = kStamp;
  o.deviceZeroed = true;
  return fat::FormatVolume(device, o);
}

struct SizeCase {
  std::uint32_t sectors;
  int bits;
  std::uint32_t sectorsPerCluster;  // fatgen103's table, moved where the type's cluster range needs it
};

class FormatSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatSizes, OutsideToolsAndTheVolumeReadTheNewVolume) {
  const SizeCase c = GetParam();
  hvtest::TempDir dir;
  const std::string image = SparseImage(dir, c.sectors);
  const fat::VolumeLayout l = FormatImage(image, c.bits, "New Disk");
  EXPECT_EQ(l.fatBits, c.bits);
  EXPECT_EQ(l.sectorsPerCluster, c.sectorsPerCluster);
  if (c.bits == 32) EXPECT_EQ(l.dataStart % l.sectorsPerCluster, 0u);  // clusters on their own boundaries

  std::string report;
  EXPECT_EQ(hvtest::Fsck(image, &report), 0) << report;
  std::string out;
  ASSERT_EQ(RunTool({"mdir", "-i", image, "::/"}, &out), 0) << out;
  EXPECT_NE(out.find("Volume in drive : is New Disk"), std::string::npos) << out;
  EXPECT_NE(out.find("1234-ABCD"), std::string::npos) << out;
  ASSERT_EQ(RunTool({"file", "-b", image}, &out), 0);
  EXPECT_NE(out.find(c.bits == 32 ? "FAT (32 bit)" : "FAT (16 bit)"), std::string::npos) << out;

  // A file mtools puts, read by the volume; one the volume puts, read by
  // mtools and listed by 7-Zip.
  const std::string host = dir.WriteFile("from_mtools.txt", "written by mcopy\n");
  ASSERT_EQ(RunTool({"mcopy", "-i", image, host, "::/FROMMT.TXT"}, &out), 0) << out;
  {
    fat::ImageFileDevice device;
    ASSERT_TRUE(device.Open(image));
    fat::Volume volume(device);
    ASSERT_TRUE(volume.Ready());
    EXPECT_EQ(volume.Layout().fatBits, c.bits);
    EXPECT_EQ(volume.Label().value_or(""), "New Disk");
    const std::string back = dir / "back.txt";
    fat::GetFile(volume, {"FROMMT.TXT"}, back);
    EXPECT_EQ(hvtest::ReadFile(back), "written by mcopy\n");
    fat::PutFile(volume, {"A long name from the volume.txt"}, "written by the volume\n");
  }
  std::string contents;
  ASSERT_TRUE(hvtest::MtoolsRead(image, "/A long name from the volume.txt", contents));
  EXPECT_EQ(contents, "written by the volume\n");
  EXPECT_EQ(hvtest::Fsck(image, &report), 0) << report;
  ASSERT_EQ(RunTool({"7zz", "l", "-ba", image}, &out), 0) << out;
  EXPECT_NE(out.find("A long name from the volume.txt"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    AroundTheLimits, FormatSizes,
    ::testing::Values(SizeCase{8192, 16, 1},         // 4 MiB: 2-sector clusters would make it FAT12
                      SizeCase{32680, 16, 2},        // the table's first row
                      SizeCase{32681, 16, 4},        // just past it
                      SizeCase{4192256, 16, 64},     // the partition of a 2 GiB image
                      SizeCase{4194304, 16, 128},    // 2 GiB: 64 sectors would give 65526 clusters
                      SizeCase{8386560, 16, 128},    // 4095 MiB, the largest FAT16 partition of a new image
                      SizeCase{67584, 32, 1},        // 33 MiB, the smallest FAT32 partition of a new image
                      SizeCase{532481, 32, 8},       // past 260 MiB
                      SizeCase{67108865, 32, 64}));  // past 32 GiB

TEST(FormatLayout, BootSectorFsInfoAndBackupAreAsDosWantsThem) {
  hvtest::TempDir dir;
  const std::string image = SparseImage(dir, 600000);
  const fat::VolumeLayout l = FormatImage(image, 32, "", 63);
  const std::string boot = ReadAt(image, 0, 512);
  EXPECT_EQ(LeAt(boot, 0x1C, 4), 63u);             // hidden sectors: where the partition starts
  EXPECT_EQ(std::uint8_t(boot[0x15]), 0xF8);       // media
  EXPECT_EQ(std::uint8_t(boot[0x10]), 2);          // FATs
  EXPECT_EQ(LeAt(boot, 0x2C, 4), 2u);              // root cluster
  EXPECT_EQ(LeAt(boot, 0x43, 4), kSerial);
  EXPECT_EQ(boot.substr(0x47, 11), "NO NAME    ");
  EXPECT_EQ(boot.substr(0x52, 8), "FAT32   ");
  EXPECT_EQ(ReadAt(image, 6 * 512, 512), boot);   // backup boot sector
  const std::string info = ReadAt(image, 512, 512);
  EXPECT_EQ(info.substr(0, 4), "RRaA");
  EXPECT_EQ(LeAt(info, 0x1E8, 4), l.clusterCount - 1);  // all free but the root's cluster
  EXPECT_EQ(LeAt(info, 0x1EC, 4), 3u);
  EXPECT_EQ(ReadAt(image, 7 * 512, 512), info);   // its backup
  const hvtest::ImageLayout seen = hvtest::LayoutOf(image);
  EXPECT_EQ(hvtest::CountFreeClusters(image, seen), l.clusterCount - 1);
  // Without a label there is no label entry.
  fat::ImageFileDevice device;
  ASSERT_TRUE(device.Open(image));
  fat::Volume volume(device);
  EXPECT_FALSE(volume.Label());
  EXPECT_TRUE(volume.List({}).empty());
  EXPECT_EQ(volume.FreeSpace().freeClusters, l.clusterCount - 1);
}

TEST(FormatLayout, OldContentsOfTheDeviceAreGone) {
  // A device full of old bytes: the FATs and root are cleared, not trusted.
  for (int bits : {16, 32}) {
    fat::MemoryDevice device(std::vector<std::uint8_t>(std::size_t(70000) * 512, 0xE5));
    fat::FormatOptions o;
    o.fatBits = bits;
    o.label = "Fresh";
    fat::FormatVolume(device, o);
    fat::Volume volume(device);
    const std::vector<fat::Entry> root = volume.List({});
    ASSERT_EQ(root.size(), 1u) << bits;
    EXPECT_EQ(root[0].attr, fat::kAttrVolumeLabel);
    EXPECT_EQ(volume.FreeSpace().freeClusters, volume.FreeSpace().totalClusters - (bits == 32 ? 1 : 0));
  }
}

TEST(FormatErrors, RefusedBeforeAnythingIsWritten) {
  struct Case {
    std::uint32_t sectors;
    int bits;
    std::string label;
    bool writeProtected;
    std::string says;
  } cases[] = {
      {4000, 16, "", false, "FAT16 cannot fill 4000 sectors"},
      {60000, 32, "", false, "FAT32 cannot fill 60000 sectors"},
      {8386560 * 2, 16, "", false, "FAT16 cannot fill"},
      {70000, 16, "A*B", false, "*"},
      {70000, 12, "", false, "Only FAT16 and FAT32"},
      {70000, 32, "", true, "write-protected"},
  };
  for (const Case& c : cases) {
    // Only the first sectors are held in memory; a plan that fails never
    // reaches the device's size.
    fat::MemoryDevice device(std::vector<std::uint8_t>(std::size_t(std::min(c.sectors, 70000u)) * 512, 0x5A),
                             c.writeProtected);
    // Claims the case's size over the few sectors it holds.
    struct Sized final : hvtest::ForwardingDevice {
      std::uint32_t sectors;
      Sized(fat::BlockDevice& d, std::uint32_t n) : ForwardingDevice(d), sectors(n) {}
      std::uint32_t SectorCount() override { return sectors; }
    } sized(device, c.sectors);
    fat::FormatOptions o;
    o.fatBits = c.bits;
    o.label = c.label;
    try {
      fat::FormatVolume(sized, o);
      ADD_FAILURE() << c.says;
    } catch (const fat::FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(device.Bytes(), std::vector<std::uint8_t>(device.Bytes().size(), 0x5A)) << c.says;
  }
}

TEST(FormatPlan, TheLargestVolumesFit) {
  // The largest MBR partition of a new image (2 TiB less the first MiB).
  const fat::VolumeLayout big = fat::PlanVolume(0xFFFFFFFFu - 2047, 32);
  EXPECT_EQ(big.sectorsPerCluster, 64u);
  EXPECT_GE(big.sectorsPerFat * 512ull / 4, big.clusterCount + 2ull);
  const fat::VolumeLayout fat16 = fat::PlanVolume(8386560, 16);
  EXPECT_GE(fat16.clusterCount, 4085u);
  EXPECT_LE(fat16.clusterCount, 65524u);
}

}  // namespace

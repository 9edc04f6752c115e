// Image formats that are not raw disks: refused with their name and the
// qemu-img command that converts them, whether made by qemu-img or written
// by hand; a fixed VHD is read without its footer, which stays untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fat/partition_device.h"
#include "platform/media/disk_image.h"
#include "platform/media/media_error.h"
#include "platform/media/media_fixture.h"
#include "support/require_tool.h"

namespace {

using hvtest::kMiB;

std::string Padded(std::string bytes, std::size_t size) {
  bytes.resize(size, '\0');
  return bytes;
}

// A VHD footer (big-endian fields): cookie, features, version, data offset,
// time, creator, sizes, geometry, the disk type at byte 60, the checksum.
std::string VhdFooter(std::uint32_t diskType, std::uint64_t diskBytes) {
  std::string f = Padded("conectix", 512);
  f.replace(8, 4, hvtest::Be32(2));
  f.replace(12, 4, hvtest::Be32(0x00010000));
  f.replace(16, 8, diskType == 2 ? std::string(8, '\xff') : hvtest::Be32(0) + hvtest::Be32(512));
  f.replace(40, 4, hvtest::Be32(std::uint32_t(diskBytes >> 32)));
  f.replace(44, 4, hvtest::Be32(std::uint32_t(diskBytes)));
  f.replace(48, 4, hvtest::Be32(std::uint32_t(diskBytes >> 32)));
  f.replace(52, 4, hvtest::Be32(std::uint32_t(diskBytes)));
  f.replace(28, 4, "win ");  // creator: Hyper-V, whose sizes QEMU takes as they stand
  f.replace(60, 4, hvtest::Be32(diskType));
  std::uint32_t sum = 0;  // one's complement of the byte sum, the checksum field counted as zero
  for (char c : f) sum += static_cast<unsigned char>(c);
  f.replace(64, 4, hvtest::Be32(~sum));
  return f;
}

class ForeignFormatTest : public ::testing::Test {
 protected:
  hvtest::TempDir dir_;
};

TEST_F(ForeignFormatTest, HandWrittenHeadersAreRefusedWithTheConversion) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* says;
  };
  const std::string vdi = Padded("<<< Oracle VM VirtualBox Disk Image >>>\n", 0x40) + "\x7f\x10\xda\xbe" +
                          std::string(448, '\0');
  const Case cases[] = {
      {"disk.qcow2", Padded(std::string("QFI\xfb") + hvtest::Be32(3), 4096), "is a qcow2 image (QEMU copy-on-write)"},
      {"old.qcow", Padded(std::string("QFI\xfb") + hvtest::Be32(1), 4096), "is a qcow image (QEMU copy-on-write, version 1)"},
      {"disk.vmdk", Padded("KDMV" + hvtest::Le32(1), 4096), "is a sparse VMDK image (VMware)"},
      {"desc.vmdk", "# Disk DescriptorFile\nversion=1\ncreateType=\"twoGbMaxExtentSparse\"\n"
                    "RW 4192256 SPARSE \"desc-s001.vmdk\"\n",
       "is a VMDK descriptor (VMware)"},
      {"dynamic.vhd", VhdFooter(3, 64 * kMiB) + Padded("cxsparse", 1024) + VhdFooter(3, 64 * kMiB),
       "is a dynamic VHD image"},
      {"child.vhd", VhdFooter(4, 64 * kMiB) + Padded("cxsparse", 1024) + VhdFooter(4, 64 * kMiB),
       "is a differencing VHD image"},
      {"footer-only.vhd", std::string(4096, '\0') + VhdFooter(3, 4096), "is a dynamic VHD image"},
      {"disk.vdi", vdi, "is a VDI image (VirtualBox)"},
      {"disk.vhdx", Padded("vhdxfile", 4096), "is a VHDX image (Hyper-V)"},
      {"disk.img", Padded("QED", 4096), "is a QED image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_ / c.file;
    hvtest::TempDir::WriteTo(path, c.bytes);
    const std::string said = hvtest::Refusal(path);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (std::string(c.file) == "disk.img")
      EXPECT_NE(said.find("qemu-img convert -O raw " + path + " " + dir_.Path() + "/disk-raw.img"), std::string::npos)
          << said;
    else
      EXPECT_NE(said.find("qemu-img convert -O raw " + path + " "), std::string::npos) << said;
  }
}

TEST_F(ForeignFormatTest, QemuImagesAreRefusedAndTheirConversionReads) {
  HV_REQUIRE(hvtest::HaveProgram("qemu-img"), "qemu-img (qemu-utils) is not installed");
  const std::string raw = dir_ / "raw.img";
  hvtest::MakeMixedMbr(raw);
  struct Case {
    const char* format;
    std::vector<std::string> options;
    const char* says;
  };
  const Case cases[] = {
      {"qcow2", {}, "qcow2 image"},
      {"vmdk", {}, "sparse VMDK image"},
      {"vpc", {}, "dynamic VHD image"},
      {"vdi", {}, "VDI image"},
      {"vhdx", {}, "VHDX image"},
      {"qed", {}, "QED image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string image = dir_ / (std::string("disk.") + c.format);
    std::vector<std::string> argv{"qemu-img", "convert", "-O", c.format};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(raw);
    argv.push_back(image);
    ASSERT_EQ(hvtest::Tool(argv), 0);
    const std::string said = hvtest::Refusal(image);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The command the message gives makes an image that reads as the original.
    const std::string back = dir_ / (std::string("back-") + c.format + ".img");
    ASSERT_EQ(hvtest::Tool({"qemu-img", "convert", "-O", "raw", image, back}), 0);
    const auto disk = media::DiskImage::Open(back);
    EXPECT_EQ(disk->Layout().partitions.size(), 5u);
  }
  // A flat VMDK's descriptor names the raw file that holds its sectors.
  const std::string flat = dir_ / "flat.vmdk";
  ASSERT_EQ(hvtest::Tool({"qemu-img", "convert", "-O", "vmdk", "-o", "subformat=monolithicFlat", raw, flat}), 0);
  EXPECT_NE(hvtest::Refusal(flat).find("the raw image flat-flat.vmdk beside it"), std::string::npos) << hvtest::Refusal(flat);
  EXPECT_EQ(media::DiskImage::Open(dir_ / "flat-flat.vmdk")->Layout().partitions.size(), 5u);
}

TEST_F(ForeignFormatTest, PackedImagesAreRefusedWithHowToUnpack) {
  const std::string raw = dir_ / "raw.img";
  hvtest::MakeMixedMbr(raw);
  ASSERT_EQ(hvtest::Tool({"gzip", "-k", raw}), 0);
  EXPECT_NE(hvtest::Refusal(raw + ".gz").find("is compressed with gzip, not a disk image; unpack it first (gunzip)"),
            std::string::npos)
      << hvtest::Refusal(raw + ".gz");
  hvtest::TempDir::WriteTo(dir_ / "a.zip", Padded("PK\x03\x04", 2048));
  EXPECT_NE(hvtest::Refusal(dir_ / "a.zip").find("is a zip archive"), std::string::npos);
}

// A fixed VHD is the raw disk followed by its footer. The disk is read
// without the footer (the GPT's backup header lies in the sector before it)
// and a write to the last partition sector leaves the footer as it was.
TEST_F(ForeignFormatTest, FixedVhdFooterIsNeitherDiskNorWritten) {
  const std::string image = dir_ / "fixed.vhd";
  const std::uint64_t diskBytes = 16 * kMiB;
  hvtest::Truncated(image, diskBytes);
  hvtest::Sfdisk(image, "label: gpt\nstart=2048, type=L\n");
  const std::vector<hvtest::SfdiskEntry> listed = hvtest::SfdiskJson(image);
  ASSERT_EQ(listed.size(), 1u);
  const std::string footer = VhdFooter(2, diskBytes);
  hvtest::PutBytes(image, diskBytes, footer);

  const auto disk = media::DiskImage::Open(image);
  EXPECT_EQ(disk->DiskBytes(), diskBytes);
  EXPECT_TRUE(disk->Layout().problems.empty()) << disk->Layout().problems.front();
  ASSERT_EQ(disk->Layout().partitions.size(), 1u);
  EXPECT_EQ(disk->Layout().partitions[0].bytes, listed[0].size * 512);

  fat::PartitionDevice device(media::PartitionWindow(disk, 1));
  const std::vector<std::uint8_t> ones(512, 0xA5);
  EXPECT_EQ(device.Write(device.SectorCount() - 1, 1, ones.data()), 0);
  EXPECT_NE(device.Write(device.SectorCount(), 1, ones.data()), 0);
  EXPECT_EQ(hvtest::BytesAt(image, diskBytes, 512), footer);
  EXPECT_EQ(std::filesystem::file_size(image), diskBytes + 512);
  // qemu-img reads the image as the same fixed VHD.
  if (hvtest::HaveProgram("qemu-img")) {
    std::string info;
    EXPECT_EQ(hvtest::Tool({"qemu-img", "info", "-f", "vpc", image}, &info), 0) << info;
    EXPECT_NE(info.find("virtual size: 16 MiB"), std::string::npos) << info;
  }
}

}  // namespace

// The formatter: tracks formatted and verified through the BIOS units, bad
// sectors marked, and the boot sector, FATs and root directory it writes,
// checked byte by byte and with fsck.fat and mtools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "disk/boot_program.h"
#include "disk/format_floppy.h"
#include "disk_fixture.h"

namespace hvtest {
namespace {

// Runs FormatFloppy on image-backed floppy units and checks what it leaves behind: the bytes of
// the image, the class and free space DOS then sees, and the opinion of fsck.fat and mtools. The
// result is 0 for success, a negative number for the formatter's own refusals, or a BIOS status
// such as kWriteProtected. A callback is told of the progress and can stop the run. The time is
// passed in, so the label entry's date can be predicted.
constexpr std::time_t kStamp = 1700000000;  // 2023-11-14 22:13:20 UTC

// Returning true from this callback would end the format with -6.
bool NeverStop(std::uint8_t, std::uint8_t, std::uint8_t) { return false; }

// The range is not checked, so at + n must lie within s; the test of all formats asserts the image
// size first. Converting to unsigned bytes lets values such as F9h compare equal whether or not
// char is signed.
std::vector<std::uint8_t> Bytes(const std::string& s, std::size_t at, std::size_t n) {
  return std::vector<std::uint8_t>(s.begin() + std::ptrdiff_t(at), s.begin() + std::ptrdiff_t(at + n));
}

// Index i of bpb is boot sector offset 0Dh + i, so bpb[8] is the media byte at 15h and bpb[11] the
// sectors per track at 18h. The other fields have to agree with these bytes.
struct FormatCase {
  int type;
  std::size_t bytes;
  std::vector<std::uint8_t> bpb;  // boot sector 0Dh .. 1Ah
  const char* diskClass;
  std::size_t fatSectors, rootSectors;
  std::int64_t freeBytes;
};

// The free space follows from the parameter block. For 360 KB, 720 sectors less 1 boot, 2 x 2 FAT
// and 7 root sectors leave 708, which at two sectors a cluster is 354 clusters of 1,024 bytes.
const std::vector<FormatCase>& FormatCases() {
  static const std::vector<FormatCase> cases{
      {1, 368640, {0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xD0, 0x02, 0xFD, 0x02, 0x00, 0x09, 0x00, 0x02},
       "T360kDisk", 2, 7, 354 * 1024},
      {2, 1228800, {0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x60, 0x09, 0xF9, 0x07, 0x00, 0x0F, 0x00, 0x02},
       "T1200kDisk", 7, 14, 2371 * 512},
      {3, 737280, {0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0xA0, 0x05, 0xF9, 0x03, 0x00, 0x09, 0x00, 0x02},
       "T720kDisk", 3, 7, 713 * 1024},
      {4, 1474560, {0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0, 0x09, 0x00, 0x12, 0x00, 0x02},
       "T1440kDisk", 9, 14, 2847 * 512},
  };
  return cases;
}

TEST_F(DiskTest, EachFormatWritesTheBootSectorFatsAndRootByteForByte) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const std::string image = Blank("f.img", c.bytes);
    Drives(c.type, image);
    ASSERT_EQ(FormatFloppy(0, std::uint8_t(c.type), true, 0, "", NeverStop, kStamp), 0);
    const std::string disk = ReadFile(image);
    ASSERT_EQ(disk.size(), c.bytes);
    // The jump EB 34 skips 34h bytes after its own two and lands at 36h, where the boot program is
    // expected below. Moving the program means changing this byte as well.
    EXPECT_EQ(Bytes(disk, 0, 11), (std::vector<std::uint8_t>{0xEB, 0x34, 0x90, 'N', 'A', 'R', 'V', 'I', '1', '.', '2'}));
    EXPECT_EQ(Bytes(disk, 0x0B, 2), (std::vector<std::uint8_t>{0x00, 0x02}));
    EXPECT_EQ(Bytes(disk, 0x0D, 14), c.bpb);
    // Covers 1Bh up to 35h, the gap between the parameter block and the boot program. Apart from
    // the bytes at 2Fh and 34h it has to be zero.
    std::vector<std::uint8_t> work(0x36 - 0x1B, 0);
    work[0x2F - 0x1B] = 0x12;
    work[0x34 - 0x1B] = 0x01;
    EXPECT_EQ(Bytes(disk, 0x1B, work.size()), work);
    EXPECT_EQ(Bytes(disk, 0x36, kBootProgramSize), std::vector<std::uint8_t>(kBootProgram.begin(), kBootProgram.end()));
    EXPECT_EQ(Bytes(disk, 0x1FE, 2), (std::vector<std::uint8_t>{0x55, 0xAA}));
    // Two FATs: media byte, FF FF, then free; an empty root without label.
    for (std::size_t copy = 0; copy < 2; ++copy) {
      // The FATs follow the one boot sector back to back: for 1.44 MB they start at sectors 1 and
      // 10, and the root directory at 1 + 2 x 9 = 19.
      const std::size_t at = 512 * (1 + copy * c.fatSectors);
      std::vector<std::uint8_t> fat(512 * c.fatSectors, 0);
      // The first two 12-bit entries are reserved and fill three bytes, the media byte and FF FF.
      // Zeros after them mean free clusters.
      fat[0] = c.bpb[8];
      fat[1] = fat[2] = 0xFF;
      EXPECT_EQ(Bytes(disk, at, fat.size()), fat) << "FAT " << copy + 1;
    }
    const std::size_t root = 512 * (1 + 2 * c.fatSectors);
    EXPECT_EQ(Bytes(disk, root, 512 * c.rootSectors), std::vector<std::uint8_t>(512 * c.rootSectors, 0));
    EXPECT_EQ(Detect(), c.diskClass);
    // DOS counts drives from 1 here, so 1 is the A: drive that FormatFloppy calls 0.
    EXPECT_EQ(dos::System().DiskFree(1), c.freeBytes);
    EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
    std::string info;
    ASSERT_EQ(RunTool({"minfo", "-i", image, "::"}, &info), 0);
    EXPECT_NE(info.find("sectors per track: " + std::to_string(c.bpb[11])), std::string::npos) << info;
    EXPECT_NE(info.find("media descriptor byte: 0x" + std::string(c.bpb[8] == 0xF0 ? "f0" : c.bpb[8] == 0xF9 ? "f9" : "fd")),
              std::string::npos);
    std::string listing;
    EXPECT_EQ(RunTool({"mdir", "-i", image, "::"}, &listing), 0);
    EXPECT_NE(listing.find("No files"), std::string::npos) << listing;
  }
  // 1.44 MB: 1,423 K free by DOS's count.
  EXPECT_EQ(dos::System().DiskFree(1) >> 10, 1423);
}

TEST_F(DiskTest, FormatWritesTheLabelEntryAsTyped) {
  const std::string image = Blank("f.img", 1474560);
  Drives(4, image);
  ASSERT_EQ(FormatFloppy(0, 4, true, 0, "abc", NeverStop, kStamp), 0);
  const std::string disk = ReadFile(image);
  const std::size_t root = 512 * 19;
  EXPECT_EQ(disk.substr(root, 11), "abc        ");
  EXPECT_EQ(disk[root + 11], 0x08);
  const dos::PackedDateTime packed = dos::PackDateTime(kStamp);
  // The packed value is stored low byte first, the time at 16h and the date at 18h.
  EXPECT_EQ(Bytes(disk, root + 0x16, 4),
            (std::vector<std::uint8_t>{std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16),
                                       std::uint8_t(packed >> 24)}));
  EXPECT_EQ(Bytes(disk, root + 12, 10), std::vector<std::uint8_t>(10, 0));
  // Start cluster and size stay zero, because a label entry owns no data.
  EXPECT_EQ(Bytes(disk, root + 0x1A, 6), std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(Bytes(disk, root + 32, 512 * 14 - 32), std::vector<std::uint8_t>(512 * 14 - 32, 0));
  EXPECT_EQ(ReadVolumeLabel(0), "abc");
  // A label longer than 11 characters keeps its first 11.
  ASSERT_EQ(FormatFloppy(0, 4, false, 0, "LONGERTHANELEVEN", NeverStop, kStamp), 0);
  EXPECT_EQ(ReadFile(image).substr(root, 11), "LONGERTHANE");
  EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
  std::string listing;
  RunTool({"mdir", "-i", image, "::"}, &listing);
  EXPECT_NE(listing.find("Volume in drive : is LONGERTHANE"), std::string::npos) << listing;
}

TEST_F(DiskTest, FormatGivesTheDriveTheFormatsModeAndGap) {
  const std::string image = Blank("f.img", 1474560);
  Drives(4, image);
  bios::FloppyUnit& unit = bios::Unit(0);
  unit.ClearCalls();
  ASSERT_EQ(FormatFloppy(0, 3, true, 0, "", NeverStop, kStamp), 0);
  // A 720 KB disk in a 1.44 MB drive: DASD type 4, 80 tracks of 9 sectors.
  EXPECT_EQ(unit.DasdType(), 4);
  EXPECT_EQ(unit.MediaType().tracks, 80u);
  EXPECT_EQ(unit.MediaType().sectorsPerTrack, 9u);
  EXPECT_EQ(unit.LastFormatGapLength(), 0x6C);
  std::vector<int> first;
  for (std::size_t i = 0; i < 6 && i < unit.Calls().size(); ++i) first.push_back(unit.Calls()[i].function);
  // The drive is asked for its parameters (08h) and type (15h), then set to the disk type (17h)
  // and media type (18h) and reset, all before the first track is formatted (05h). Formatting
  // earlier would use the wrong density.
  EXPECT_EQ(first, (std::vector<int>{0x08, 0x15, 0x17, 0x18, 0x00, 0x05}));
  // The image shrinks from 1,474,560 bytes to the new format's 80 x 2 x 9 x 512.
  EXPECT_EQ(ReadFile(image).size(), 737280u);
  EXPECT_EQ(Detect(), "T720kDisk");
  EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
}

TEST_F(DiskTest, FormatRefusesWhatTheDriveCannotDo) {
  struct Case {
    int driveType, formatType, result;
  };
  const std::string image = Blank("f.img", 1474560);
  // A drive type below the format's is refused, but so is 1.44 MB in a type 6 drive and a 3.5-inch
  // format in a 5.25-inch drive. Both accepted pairs put the double-density format of the same
  // disk size into a high-density drive.
  for (const Case& c : std::vector<Case>{{3, 4, -2}, {1, 2, -2}, {6, 4, -2}, {2, 3, -2}, {2, 1, 0}, {4, 3, 0}}) {
    Drives(c.driveType, image);
    EXPECT_EQ(FormatFloppy(0, std::uint8_t(c.formatType), false, 0, "", NeverStop, kStamp), c.result)
        << "type " << c.formatType << " in drive type " << c.driveType;
  }
  // A write-protected disk: the BIOS status of the failed track format.
  ::chmod(image.c_str(), 0444);
  Drives(4, image);
  EXPECT_EQ(FormatFloppy(0, 4, true, 0, "", NeverStop, kStamp), bios::kWriteProtected);
  // No disk in the drive.
  Drives(4, "");
  // An empty drive is not refused beforehand; the BIOS status comes back as the result.
  EXPECT_EQ(FormatFloppy(0, 4, true, 0, "", NeverStop, kStamp), bios::kTimeout);
  // No parameter table to set.
  Drives(4, Blank("g.img", 1474560));
  bios::SetParameterTableReachable(false);
  EXPECT_EQ(FormatFloppy(0, 4, true, 0, "", NeverStop, kStamp), -1);
}

TEST_F(DiskTest, BadSectorsFailTheSystemAreaAndMarkTheirClustersElsewhere) {
  // 1.44 MB: the data area begins at sector 34 (LBA 33), one sector a cluster.
  const std::string image = Blank("f.img", 1474560);
  Drives(4, image);
  bios::FloppyUnit& unit = bios::Unit(0);
  // 1 + 18 + 14 sectors come before LBA 33, and a bad sector there is expected to fail the whole
  // format with -3.
  unit.AddBadSector(33, bios::kFaultVerify);
  EXPECT_EQ(FormatFloppy(0, 4, true, 0, "", NeverStop, kStamp), -3);
  // The retry limit is global, so the formatter has to leave it as it was on failure as well as on
  // success.
  EXPECT_EQ(DiskRetries, 3);
  unit.ClearFaults();
  unit.AddBadSector(100, bios::kFaultVerify);  // cluster 100 - 33 + 2 = 69
  ASSERT_EQ(FormatFloppy(0, 4, true, 0, "", NeverStop, kStamp), 0);
  EXPECT_EQ(DiskRetries, 3);
  const std::string disk = ReadFile(image);
  for (std::size_t fat : {512u, 512u * 10}) {
    // 69 x 3 / 2 is 103 in whole numbers. The word at bytes 103 and 104 shares its low four bits
    // with cluster 68, so they are shifted out before the comparison with FF7h, the bad cluster
    // mark. Both FAT copies must carry it.
    const std::size_t at = fat + 69 * 3 / 2;  // odd cluster: the high 12 bits
    const unsigned word = std::uint8_t(disk[at]) | std::uint8_t(disk[at + 1]) << 8;
    EXPECT_EQ(word >> 4, 0xFF7u);
  }
  // One cluster of the 2,847 is lost to the bad mark.
  EXPECT_EQ(dos::System().DiskFree(1), 2846 * 512);
  EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
  // 720 KB: two sectors a cluster; two bad sectors of one cluster mark it
  // once, and count as the cluster's two sectors against a limit.
  const std::string small = Blank("s.img", 737280);
  Drives(3, small);
  unit.ClearFaults();
  bios::Unit(0).AddBadSector(20, bios::kFaultVerify);
  bios::Unit(0).AddBadSector(21, bios::kFaultVerify);  // both in cluster (21 - 15) / 2 + 2 = 5
  ASSERT_EQ(FormatFloppy(0, 3, true, 0, "", NeverStop, kStamp), 0);
  const std::string d = ReadFile(small);
  // Cluster 5 is odd too: 5 x 3 / 2 = 7, so its entry is in the high 12 bits of FAT bytes 7 and 8.
  const unsigned word = std::uint8_t(d[512 + 7]) | std::uint8_t(d[512 + 8]) << 8;
  EXPECT_EQ(word >> 4, 0xFF7u);
  EXPECT_EQ(dos::System().DiskFree(1), (713 - 1) * 1024);
  EXPECT_EQ(FormatFloppy(0, 3, true, 2, "", NeverStop, kStamp), 0);
  // Sector 400 lies in another cluster and brings the count from 2 to 4 sectors, over the limit of
  // 2. A limit of 0, as in the earlier calls, lets bad sectors pass without counting.
  bios::Unit(0).AddBadSector(400, bios::kFaultVerify);
  EXPECT_EQ(FormatFloppy(0, 3, true, 2, "", NeverStop, kStamp), -4);
}

TEST_F(DiskTest, FormatReportsItsStagesAndStopsBeforeATrack) {
  Drives(4, Blank("f.img", 1474560));
  std::vector<std::string> stages;
  // Stages 1 and 2 come once for many tracks and are left out of the list. The callback asks to
  // stop when stage 1 reaches track 5, and last has to be 79 in all stages, not just in those that
  // go by track.
  const auto record = [&](std::uint8_t value, std::uint8_t last, std::uint8_t stage) {
    if (stage != 1 && stage != 2) stages.push_back(std::to_string(stage) + ":" + std::to_string(value));
    EXPECT_EQ(last, 79);
    return stage == 1 && value == 5;
  };
  EXPECT_EQ(FormatFloppy(0, 4, true, 0, "", record, kStamp), -6);
  // Stage 4 closes the run with the result as a byte: -6 becomes 256 - 6 = 250, and success gives
  // 0.
  EXPECT_EQ(stages, (std::vector<std::string>{"0:0", "4:250"}));
  // Every track is formatted and verified before the system area.
  std::vector<std::string> order;
  const auto all = [&](std::uint8_t value, std::uint8_t, std::uint8_t stage) {
    // Stage 1 is kept for tracks 0, 1 and 79 alone. As 1:1 would be recorded, finding 2:0 right
    // after 1:0 proves that track 0 is verified before track 1 is formatted.
    if (stage != 1 || value < 2 || value > 78) order.push_back(std::to_string(stage) + ":" + std::to_string(value));
    return false;
  };
  EXPECT_EQ(FormatFloppy(0, 4, true, 0, "", all, kStamp), 0);
  EXPECT_EQ(order.front(), "0:0");
  EXPECT_EQ(order[1], "1:0");
  EXPECT_EQ(order[2], "2:0");
  EXPECT_EQ(order[order.size() - 2], "3:0");
  EXPECT_EQ(order.back(), "4:0");
}

}  // namespace
}  // namespace hvtest

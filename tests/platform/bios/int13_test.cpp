// The floppy units behind int 13h: status codes, geometry, track formats,
// write protection and fault injection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/bios/int13.h"
#include "platform/fat/image_tools.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

using bios::Registers;

// Each test runs int 13h calls against the floppy units and checks the status, count and carry
// that come back in the registers. Setup gives a unit its drive type and, if wanted, an image from
// the fixture's temporary directory; Call packs the arguments as a BIOS caller would. Format tests
// build their address fields with Fields. Some tests also read the image file or ask the unit
// directly, so that the effect on the disk is checked as well as the returned status.
class Int13Test : public ::testing::Test {
 protected:
  // The units are reached through bios::Unit and outlive a test, so drive types, disks and
  // injected faults would carry over without a reset on both sides.
  void SetUp() override { bios::ResetMachine(); }
  void TearDown() override { bios::ResetMachine(); }

  std::string Image(const std::string& name, std::size_t bytes, char fill = 0) {
    const std::string path = dir_ / name;
    TempDir::WriteTo(path, std::string(bytes, fill));
    return path;
  }
  // An empty image name leaves the drive without a new disk, for tests that need only the drive
  // type. A failed insert ends this helper but not the test that called it.
  void Setup(int unit, int type, const std::string& image) {
    bios::Unit(unit).SetDriveType(type);
    if (!image.empty()) {
      ASSERT_TRUE(bios::Unit(unit).Insert(image));
    }
  }

  // One call: AH function, DL unit, CH/CL/DH cylinder, sector, head, AL count.
  static Registers Call(std::uint8_t ah, int unit, int track = 0, int head = 0, int sector = 1, int count = 1,
                        std::span<std::uint8_t> buffer = {}) {
    Registers r;
    r.ah = ah;
    r.al = std::uint8_t(count);
    // Track 79, sector 18 gives 0x4F12. The track must stay below 256 and the sector below 64,
    // since int 13h takes the top two bits of CL as cylinder bits.
    r.cx = std::uint16_t(track << 8 | sector);
    r.dx = std::uint16_t(head << 8 | unit);
    r.buffer = buffer;
    bios::Int13(r);
    return r;
  }

  // The address fields of one track for a format call.
  static std::vector<std::uint8_t> Fields(int track, int head, int sectors) {
    // Four bytes per sector: cylinder, head, sector number and size code, where 2 means 512 bytes.
    // An 18-sector track therefore needs 72 bytes.
    std::vector<std::uint8_t> f;
    for (int s = 1; s <= sectors; ++s)
      f.insert(f.end(), {std::uint8_t(track), std::uint8_t(head), std::uint8_t(s), 2});
    return f;
  }

  TempDir dir_;
};

TEST_F(Int13Test, StatusCodesOfFailedTransfers) {
  std::vector<std::uint8_t> buf(512 * 36);
  // A 1.44 MB image without its last cylinder.
  const std::string small = Image("small.img", 1474560 - 36 * 512);
  // The image holds 2844 sectors. Cylinder 79, head 1, sector 1 would be sector (79 * 2 + 1) * 18
  // = 2862, past its end though valid for the drive.
  Setup(0, 4, small);
  struct Case {
    const char* what;
    int unit, track, head, sector, count;
    std::uint8_t status;
  };
  const std::vector<Case> cases{
      {"read inside the image", 0, 0, 0, 1, 18, 0x00},
      {"past the end of a short image", 0, 79, 1, 1, 1, 0x04},
      {"sector 0 does not exist", 0, 0, 0, 0, 1, 0x04},
      {"sector 19 on an 18-sector track", 0, 0, 0, 19, 1, 0x04},
      {"head 2", 0, 0, 2, 1, 1, 0x04},
      {"no disk in unit 1", 1, 0, 0, 1, 1, 0x80},
      {"no such unit", 2, 0, 0, 1, 1, 0x01},
      {"zero sectors", 0, 0, 0, 1, 0, 0x01},
  };
  // Unit 1 becomes a drive with no disk in it, which must answer differently from unit 2, which
  // does not exist.
  bios::Unit(1).SetDriveType(4);
  for (const Case& c : cases) {
    const Registers r = Call(0x02, c.unit, c.track, c.head, c.sector, c.count, buf);
    EXPECT_EQ(r.ah, c.status) << c.what;
    EXPECT_EQ(r.carry, c.status != 0) << c.what;
  }
  // The sectors before a failure are transferred and counted.
  const Registers partial = Call(0x02, 0, 0, 0, 10, 10, buf);
  // Sectors 10 to 18 are nine good ones; the tenth would be sector 19, and the transfer does not
  // run on to the next head.
  EXPECT_EQ(partial.ah, 0x04);
  EXPECT_EQ(partial.al, 9);
  // A buffer too small for the count is refused before anything moves.
  EXPECT_EQ(Call(0x02, 0, 0, 0, 1, 18, std::span(buf).first(512)).ah, 0x09);
}

TEST_F(Int13Test, SectorsAreAddressedByCylinderHeadAndSector) {
  std::string data(737280, '\0');
  // The first byte of each sector holds its number modulo 251, so a read from a wrongly computed
  // address shows up in one byte.
  for (std::size_t i = 0; i < data.size(); i += 512) data[i] = char(i / 512 % 251);
  TempDir::WriteTo(dir_ / "720.img", data);
  Setup(0, 4, dir_ / "720.img");
  EXPECT_EQ(bios::Unit(0).MediaGeometry().sectorsPerTrack, 9u);
  std::vector<std::uint8_t> buf(512);
  // Cylinder 5, head 1, sector 3: sector (5 * 2 + 1) * 9 + 2 = 101 of the image.
  ASSERT_EQ(Call(0x02, 0, 5, 1, 3, 1, buf).ah, 0);
  EXPECT_EQ(buf[0], 101);
  buf[0] = 0xAA;
  // The last sector of the disk, (79 * 2 + 1) * 9 + 8 = 1439 of 0 to 1439; writing it must not
  // lengthen the file.
  ASSERT_EQ(Call(0x03, 0, 79, 1, 9, 1, buf).ah, 0);
  EXPECT_EQ(std::uint8_t(ReadFile(dir_ / "720.img")[737280 - 512]), 0xAA);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "720.img"), 737280u);
}

TEST_F(Int13Test, DriveParametersAndTypes) {
  Setup(0, 4, "");
  Setup(1, 1, "");
  // No disk is in either drive, so the answers come from the drive type. CH and DH are the highest
  // cylinder and head numbers, not counts, while DL counts the two drives set up above.
  Registers p = Call(0x08, 0);
  EXPECT_EQ(p.ah, 0);
  EXPECT_EQ(p.bl(), 4);
  EXPECT_EQ(p.ch(), 79);
  EXPECT_EQ(p.cl(), 18);
  EXPECT_EQ(p.dh(), 1);
  EXPECT_EQ(p.dl(), 2);
  EXPECT_EQ(Call(0x08, 1).bl(), 1);
  // Change line: none on 360 KB drives.
  EXPECT_EQ(Call(0x15, 0).ah, 2);
  EXPECT_EQ(Call(0x15, 1).ah, 1);
  bios::Unit(1).SetDriveType(0);
  EXPECT_EQ(Call(0x15, 1).ah, 0);
  EXPECT_EQ(Call(0x08, 1).bl(), 0);
  // DASD types belong to drive types.
  EXPECT_EQ(Call(0x17, 0, 0, 0, 0, 4).ah, 0);
  // The DASD type travels in AL, which is Call's count argument.
  EXPECT_EQ(bios::Unit(0).DasdType(), 4);
  EXPECT_EQ(Call(0x17, 0, 0, 0, 0, 3).ah, 0x01);
  EXPECT_EQ(Call(0x99, 0).ah, 0x01);
}

TEST_F(Int13Test, SetMediaTypeChecksWhatTheDriveCanFormat) {
  Setup(0, 4, Image("a.img", 1474560));
  // The track and sector arguments here mean the highest cylinder and the sectors per track of the
  // wanted format, not an address.
  EXPECT_EQ(Call(0x18, 0, 79, 0, 18).ah, 0);
  EXPECT_EQ(Call(0x18, 0, 79, 0, 9).ah, 0);
  EXPECT_EQ(Call(0x18, 0, 79, 0, 36).ah, 0x0C);
  EXPECT_EQ(Call(0x18, 0, 79, 0, 15).ah, 0);  // 15 sectors fit a high-density 3.5-inch track
  bios::Unit(0).Eject();
  EXPECT_EQ(Call(0x18, 0, 79, 0, 18).ah, 0x80);
}

TEST_F(Int13Test, FormattingA720kDiskInA144DriveLeavesA720kImage) {
  // The fill differs from the format filler, so any sector the format missed would show in the
  // comparison below.
  const std::string image = Image("f.img", 1474560, '\x11');
  Setup(0, 4, image);
  // The reference changes the table the format calls use, so the sector count and gap must be set
  // before the first track.
  bios::DisketteParameterTable& t = *bios::ParameterTableVector();
  t.SectorsPerTrack() = 9;
  t.FormatGapLength() = 0x50;
  for (int track = 0; track < 80; ++track) {
    for (int head = 0; head < 2; ++head) {
      std::vector<std::uint8_t> fields = Fields(track, head, 9);
      ASSERT_EQ(Call(0x05, 0, track, head, 1, 9, fields).ah, 0) << track;
    }
  }
  // 80 tracks * 2 heads * 9 sectors * 512 bytes; the second half of the old image must be gone,
  // not just unused.
  EXPECT_EQ(std::filesystem::file_size(image), 737280u);
  EXPECT_EQ(ReadFile(image), std::string(737280, '\xF6'));  // the table's filler byte
  EXPECT_EQ(bios::Unit(0).LastFormatGapLength(), 0x50);
  const bios::Geometry g = bios::Unit(0).MediaGeometry();
  EXPECT_EQ(g.tracks, 80u);
  EXPECT_EQ(g.heads, 2u);
  EXPECT_EQ(g.sectorsPerTrack, 9u);
  std::vector<std::uint8_t> buf(512);
  EXPECT_EQ(Call(0x02, 0, 79, 1, 9, 1, buf).ah, 0);
  // Sector 10 existed on the 18-sector disk and must not be found after the format.
  EXPECT_EQ(Call(0x02, 0, 0, 0, 10, 1, buf).ah, 0x04);
}

TEST_F(Int13Test, FormatRefusesWhatCannotBeFormatted) {
  const std::string image = Image("f.img", 1474560);
  Setup(0, 4, image);
  std::vector<std::uint8_t> good = Fields(3, 0, 18);
  std::vector<std::uint8_t> wrongTrack = Fields(2, 0, 18);
  std::vector<std::uint8_t> twice = Fields(3, 0, 18);
  // Index 22 is the sector number in the sixth field, so sector 1 appears twice and sector 6 is
  // missing.
  twice[4 * 5 + 2] = 1;  // sector 1 twice
  EXPECT_EQ(Call(0x05, 0, 3, 0, 1, 18, wrongTrack).ah, 0x01);
  EXPECT_EQ(Call(0x05, 0, 3, 0, 1, 18, twice).ah, 0x01);
  // 40 bytes hold only ten of the 18 fields asked for.
  EXPECT_EQ(Call(0x05, 0, 3, 0, 1, 18, std::span(good).first(40)).ah, 0x09);
  EXPECT_EQ(Call(0x05, 0, 3, 0, 1, 18, good).ah, 0x00);
  ::chmod(image.c_str(), 0444);
  // Inserted again so that the unit takes up the file with its new read-only mode.
  ASSERT_TRUE(bios::Unit(0).Insert(image));
  EXPECT_EQ(Call(0x05, 0, 3, 0, 1, 18, good).ah, 0x03);
  std::vector<std::uint8_t> sector(512);
  EXPECT_EQ(Call(0x03, 0, 3, 0, 1, 1, sector).ah, 0x03);
  EXPECT_EQ(Call(0x02, 0, 3, 0, 1, 1, sector).ah, 0x00);
}

TEST_F(Int13Test, InjectedFaults) {
  Setup(0, 4, Image("a.img", 1474560));
  bios::FloppyUnit& unit = bios::Unit(0);
  std::vector<std::uint8_t> buf(512 * 18);
  unit.AddBadSector(20, bios::kFaultVerify);  // cylinder 0, head 1, sector 3
  // The fault is set for verify alone, so a read across the same sector still succeeds.
  EXPECT_EQ(Call(0x02, 0, 0, 1, 1, 18, buf).ah, 0);
  Registers v = Call(0x04, 0, 0, 1, 1, 18);
  EXPECT_EQ(v.ah, 0x10);
  // Sectors 1 and 2 passed before sector 3 failed.
  EXPECT_EQ(v.al, 2);
  unit.AddBadSector(20, bios::kFaultRead | bios::kFaultWrite, bios::kSectorNotFound);
  EXPECT_EQ(Call(0x03, 0, 0, 1, 3, 1, buf).ah, 0x04);
  EXPECT_EQ(unit.ReadBlocks(20, 1, buf.data()), 0x04);  // the file system's path too
  unit.ClearFaults();
  // The read and the verify below use up the two failures, the reset between them uses none, and
  // the last read succeeds.
  unit.FailNextCalls(2);
  EXPECT_EQ(Call(0x02, 0, 0, 0, 1, 1, buf).ah, 0x80);
  EXPECT_EQ(Call(0x00, 0).ah, 0);  // a reset is not a data call
  EXPECT_EQ(Call(0x04, 0).ah, 0x80);
  EXPECT_EQ(Call(0x02, 0, 0, 0, 1, 1, buf).ah, 0);
}

TEST_F(Int13Test, MediaChangesAreCounted) {
  bios::FloppyUnit& unit = bios::Unit(0);
  Setup(0, 4, Image("a.img", 1474560));
  // Two separate marks: the id tells which disk is in the drive, the count rises when its contents
  // change. A read moves neither, a write only the count.
  const std::uint64_t id = unit.MediaId(), changes = unit.Poll();
  std::vector<std::uint8_t> buf(512);
  ASSERT_EQ(Call(0x02, 0, 0, 0, 1, 1, buf).ah, 0);
  EXPECT_EQ(unit.Poll(), changes);
  ASSERT_EQ(Call(0x03, 0, 0, 0, 1, 1, buf).ah, 0);
  EXPECT_GT(unit.Poll(), changes);
  EXPECT_EQ(unit.MediaId(), id);
  // The image replaced by another file under the same name is a new disk.
  TempDir::WriteTo(dir_ / "b.img", std::string(737280, 'b'));
  std::filesystem::rename(dir_ / "b.img", dir_ / "a.img");
  // Polling lets the unit notice the file now at the path before its id and geometry are checked.
  unit.Poll();
  EXPECT_NE(unit.MediaId(), id);
  EXPECT_EQ(unit.MediaGeometry().sectorsPerTrack, 9u);
  unit.Eject();
  EXPECT_FALSE(unit.HasDisk());
  EXPECT_FALSE(unit.Insert(dir_.Path()));  // a directory is no disk
  EXPECT_FALSE(unit.Insert(dir_ / "missing.img"));
}

}  // namespace
}  // namespace hvtest

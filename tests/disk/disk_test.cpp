// The disk classes, their recognition and the BIOS sector access they use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "disk/disk.h"
#include "disk/disk_bios.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "disk_fixture.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

// Runs disk recognition, the sector transfers, the copy buffers and the destination check on
// floppy units backed by image files. A test mounts its images through Drives, then looks at the
// returned class, the unit's call log or the bytes of the image. Faults are planted on the units
// beforehand, and a ModalScript must exist before the call that raises a message box. The units,
// DiskRetries and the DiskMemory hooks are shared by the tests, which may leave them changed
// because the fixture resets them. The three texts here are compared whole.
constexpr const char* kMismatch =
    "Destination disk type does not match source.Make sure disk is properly formatted.";
constexpr const char* kDestinationError = "Destination disk error.  Make sure disk is properly formatted.";
constexpr const char* kWriteProtected =
    "Could not write to destination drive.  Make sure disk is not write protected.";

// Pairs an image with a drive: mkfs holds extra options for MakeImage, and expected is the name
// from DiskClassName, with "none" where no class was recognised.
struct DetectCase {
  int kilobytes;
  int driveType;
  std::vector<std::string> mkfs;
  const char* expected;
};

// The drive type counts as much as the image. A 1440 KB image gives T1440kDisk in type 4,
// T2880kDisk in type 6 and nothing in type 3, so a change to the media byte rules has to be
// checked against all drive types.
TEST_F(DiskTest, DetectDiskRecognisesEveryFormatInItsDrives) {
  const std::vector<DetectCase> cases{
      {160, 1, {}, "T160kDisk"},
      {180, 1, {}, "T180kDisk"},
      {320, 1, {}, "T320kDisk"},
      {360, 1, {}, "T360kDisk"},
      {360, 2, {}, "T360kDisk"},
      {1200, 2, {}, "T1200kDisk"},  // F9h in a 1.2 MB drive
      {720, 3, {}, "T720kDisk"},
      {720, 4, {}, "T720kDisk"},  // F9h in a 1.44 MB drive
      {1440, 4, {}, "T1440kDisk"},
      {1440, 6, {}, "T2880kDisk"},  // F0h in a 2.88 MB drive means 2.88 MB
      {2880, 6, {}, "T2880kDisk"},
      {720, 3, {"-M", "0xF0"}, "none"},  // F0h in a 720 KB drive
      {720, 2, {}, "none"},              // a 3.5-inch disk in a 5.25-inch drive
      {1440, 3, {}, "none"},             // high density in a double-density drive
      // Unusual media bytes: the size DOS reports decides.
      {1440, 4, {"-M", "0xF8"}, "T1440kDisk"},
      {720, 4, {"-M", "0xF8"}, "T720kDisk"},
      {2880, 6, {"-M", "0xF8"}, "T2880kDisk"},
      {1200, 2, {"-M", "0xF8"}, "T1200kDisk"},
      {360, 2, {"-M", "0xF8"}, "T360kDisk"},
      {360, 1, {"-M", "0xF8"}, "none"},  // nothing goes by size in a 360 KB drive
  };
  for (const DetectCase& c : cases) {
    const std::string image = Image("d.img", c.kilobytes, c.mkfs);
    // Drives drops the old DOS layer before it builds the next, so a case does not inherit the
    // drive type or disk of the case before, though the image name is reused.
    Drives(c.driveType, image);
    EXPECT_EQ(Detect(), std::string(c.expected)) << c.kilobytes << " KB in type " << c.driveType;
  }
  // 1,457,664 bytes of data area: exactly what DOS reports for that image.
  Drives(4, Image("u.img", 1440, {"-M", "0xF8"}));
  // Of 2,880 sectors, 1 boot, 18 FAT and 14 root directory sectors are not data; the other 2,847
  // times 512 bytes give 1,457,664.
  EXPECT_EQ(DosDiskSize(0), 1457664);
}

// An empty drive and an unreadable boot sector both end in a null pointer, but a sector that reads
// well and holds no DOS disk ends in an exception. Callers have to be ready for both outcomes.
TEST_F(DiskTest, DetectDiskFindsNothingWithoutAReadableFirstSector) {
  Drives(4, "");
  EXPECT_EQ(Detect(), "none");
  Drives(4, Image("a.img", 1440));
  // Sectors are numbered from 0 across the whole disk here, so 0 is the boot sector. The same
  // image is recognised after ClearFaults, which shows that the fault alone caused the null.
  bios::Unit(0).AddBadSector(0, bios::kFaultRead);
  EXPECT_EQ(Detect(), "none");
  bios::Unit(0).ClearFaults();
  EXPECT_EQ(Detect(), "T1440kDisk");
  // Readable by the BIOS but no DOS disk: DOS's error reaches the caller.
  TempDir::WriteTo(dir_ / "junk.img", std::string(1474560, '\x5A'));
  ASSERT_TRUE(bios::Unit(0).Insert(dir_ / "junk.img"));
  EXPECT_THROW(DetectDisk(0), dos::EInOutError);
}

// SectorCount starts as the count for the whole disk: 2 heads x 80 tracks x 15 sectors = 2,400,
// and times 512 that is the TotalSize of 1,228,800. AllocateBuffers later gives the same field
// another meaning.
TEST_F(DiskTest, ConstructionSetsTheFormatFields) {
  const T1200kDisk d(1);
  EXPECT_EQ(d.MediaDescriptor, 0xF9);
  EXPECT_EQ(d.NativeType, 2);
  EXPECT_EQ(d.Drive, 1);
  EXPECT_EQ(d.Heads, 2);
  EXPECT_EQ(d.Tracks, 80);
  EXPECT_EQ(d.SectorsPerTrack, 15);
  EXPECT_EQ(d.SectorCount, 2400);
  EXPECT_EQ(d.TotalSize, 1228800);
  const T160kDisk old(0);
  EXPECT_EQ(old.NativeType, 0);
  EXPECT_EQ(old.Heads, 1);
  EXPECT_EQ(old.TotalSize, 163840);
}

TEST_F(DiskTest, SectorTransfersMakeThreeAttemptsWithoutReset) {
  Drives(4, Image("a.img", 1440));
  std::uint8_t buf[512];
  bios::FloppyUnit& unit = bios::Unit(0);
  // Two failures leave the third attempt to succeed, hence three logged calls, all of them
  // function 02h with no reset (00h) between. Three failures, as set for the write below, use up
  // the attempts and the result is false.
  unit.FailNextCalls(2);
  unit.ClearCalls();
  EXPECT_TRUE(TDisk::ReadSectors(0, 0, 0, 1, 1, buf));
  ASSERT_EQ(unit.Calls().size(), 3u);
  for (const bios::CallRecord& c : unit.Calls()) EXPECT_EQ(c.function, 0x02);
  unit.FailNextCalls(3);
  EXPECT_FALSE(TDisk::WriteSectors(0, 0, 0, 1, 1, buf));
  unit.ClearFaults();
  EXPECT_TRUE(TDisk::WriteSectors(0, 0, 0, 1, 1, buf));
}

TEST_F(DiskTest, BiosDiskRetryResetsBetweenAttemptsUpToDiskRetries) {
  Drives(4, Image("a.img", 1440));
  bios::FloppyUnit& unit = bios::Unit(0);
  std::vector<std::uint8_t> buf(512 * 18);
  unit.FailNextCalls(2, bios::kCrcError);
  unit.ClearCalls();
  EXPECT_EQ(BiosDiskRetry(0x02, 0, 0, 0, 1, 18, buf), 0);
  std::vector<int> functions;
  for (const bios::CallRecord& c : unit.Calls()) functions.push_back(c.function);
  // A reset (00h) stands between two attempts but not after the one that succeeds, so two failures
  // make five calls.
  EXPECT_EQ(functions, (std::vector<int>{0x02, 0x00, 0x02, 0x00, 0x02}));
  // With a limit of one the first failure is final, and its BIOS status is what the caller gets
  // back.
  DiskRetries = 1;
  unit.FailNextCalls(1, bios::kCrcError);
  EXPECT_EQ(BiosDiskRetry(0x04, 0, 0, 0, 1, 18, buf), bios::kCrcError);
  // A transfer without a buffer fails without reaching the drive.
  bios::Registers r = BiosDiskRegisters(0x02, 0, 0, 0, 1, 1, {});
  // The answer comes back in the registers passed in: carry set for failure, with a non-zero
  // status in AH.
  BiosDisk(r);
  EXPECT_TRUE(r.carry);
  EXPECT_NE(r.ah, 0);
}

// The budget is cut to whole sectors, capped at the disk size and divided into cylinders of 18,432
// bytes. 30 cylinders and 100 bytes become 552,960 bytes, so 30 cylinders a pass, and 80 / 30
// rounds up to 3 passes. One byte less than a cylinder is cut to 17,920 bytes, yet a pass still
// takes one cylinder, which makes 80 passes.
TEST_F(DiskTest, AllocateBuffersSizesPassesFromTheBudget) {
  struct Case {
    std::int64_t budget;
    std::uint16_t perPass, passes;
  };
  const std::int64_t cylinder = 2 * 18 * 512;
  for (const Case& c : std::vector<Case>{{30 * cylinder + 100, 30, 3},   // 30, 30 and 20 cylinders
                                         {std::int64_t(1) << 40, 80, 1},  // budget capped at the disk
                                         {cylinder - 1, 1, 80}}) {        // less than one cylinder
    // This hook replaces the query for free memory, so the budget is known exactly. It holds c by
    // reference and must not be called once this round of the loop is over; the next round
    // installs its own.
    DiskMemory().LargestFreeBlock = [&] { return c.budget; };
    T1440kDisk disk(0);
    std::uint16_t passes = 0;
    EXPECT_TRUE(disk.AllocateBuffers(passes));
    EXPECT_EQ(disk.CylindersPerPass, c.perPass);
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(disk.BufferBudget, std::min<std::int64_t>(c.budget / 512 * 512, disk.TotalSize));
    EXPECT_EQ(disk.TrackSize, 9216);
    // AllocateBuffers has turned SectorCount into the sectors of one cylinder, 2 x 18 = 36. Code
    // that needs the whole disk's count has to take it before this call.
    EXPECT_EQ(disk.SectorCount, 36);
    EXPECT_EQ(disk.CylinderSize, cylinder);
    int buffers = 0;
    for (auto& track : disk.TrackBuffers)
      for (auto& b : track) buffers += b != nullptr;
    EXPECT_EQ(buffers, 160);  // every track, whatever the passes
    disk.FreeBuffers();
    EXPECT_EQ(disk.TrackBuffers[79][1], nullptr);
  }
}

// A failed buffer shows a box and the loop carries on, so false at the end can go with many
// buffers already allocated. Allocations 30, 60, 90, 120 and 150 fail here; number 160 succeeds,
// which is why the last slot is filled.
TEST_F(DiskTest, AllocateBuffersReportsEachFailedBuffer) {
  int n = 0;
  DiskMemory().Allocate = [&](std::size_t size) -> std::unique_ptr<std::uint8_t[]> {
    if (++n % 30 == 0) return nullptr;
    return std::make_unique<std::uint8_t[]>(size);
  };
  ModalScript script;
  script.AnswerAllWith(vcl::mrOk);
  T720kDisk disk(0);
  std::uint16_t passes = 0;
  EXPECT_FALSE(disk.AllocateBuffers(passes));
  ASSERT_EQ(script.Asked().size(), 5u);  // 160 buffers, every 30th fails
  EXPECT_EQ(script.Asked()[0].text, "Memory Allocation Error During GetMem()");
  EXPECT_EQ(script.Asked()[0].type, vcl::mtError);
  EXPECT_EQ(script.Asked()[0].buttons, vcl::mbOK);
  EXPECT_NE(disk.TrackBuffers[79][1], nullptr);  // the loop went on
}

// CheckDestination really writes to the destination, so the image is compared with its earlier
// contents. The script is given no answers because no box may appear.
TEST_F(DiskTest, CheckDestinationAcceptsAWritableDiskOfTheSameFormat) {
  const std::string a = Image("a.img", 1440), b = Image("b.img", 1440);
  Drives(4, a, 4, b);
  const std::string before = ReadFile(b);
  ModalScript script;
  T1440kDisk source(0);
  EXPECT_TRUE(source.CheckDestination(1));
  EXPECT_TRUE(script.Asked().empty());
  EXPECT_TRUE(ReadFile(b) == before);  // the test write puts back what was there
}

TEST_F(DiskTest, CheckDestinationExplainsAMismatch) {
  Drives(4, Image("a.img", 1440), 4, Image("b.img", 720));
  ModalScript script;
  // Two answers are queued for the 720 KB destination and the empty drive; the accepted check
  // between them must not use one up.
  script.Answer(vcl::mrOk).Answer(vcl::mrOk);
  T1440kDisk source(0);
  EXPECT_FALSE(source.CheckDestination(1));
  // A 720 KB disk may go onto one formatted as 1.44 MB, not the other way.
  T720kDisk small(1);
  EXPECT_TRUE(small.CheckDestination(0));
  // A drive without a disk gets the same text as a wrong format, not kDestinationError.
  bios::Unit(1).Eject();
  EXPECT_FALSE(source.CheckDestination(1));
  ASSERT_EQ(script.Texts(), (std::vector<std::string>{kMismatch, kMismatch}));
  EXPECT_EQ(script.Asked()[0].type, vcl::mtError);
  EXPECT_EQ(script.Asked()[0].buttons, vcl::mbOK);
}

// DetectDisk lets DOS's error through for such a disk, while CheckDestination turns it into a
// message and returns false.
TEST_F(DiskTest, CheckDestinationReportsADiskDosCannotRead) {
  TempDir::WriteTo(dir_ / "junk.img", std::string(1474560, '\x5A'));
  Drives(4, Image("a.img", 1440), 4, dir_ / "junk.img");
  ModalScript script;
  script.Answer(vcl::mrOk);
  T1440kDisk source(0);
  EXPECT_FALSE(source.CheckDestination(1));
  EXPECT_EQ(script.Texts(), std::vector<std::string>{kDestinationError});
}

TEST_F(DiskTest, CheckDestinationAsksRetryWhileTheDiskIsWriteProtected) {
  const std::string b = Image("b.img", 1440);
  ::chmod(b.c_str(), 0444);
  Drives(4, Image("a.img", 1440), 4, b);
  const std::string before = ReadFile(b);
  T1440kDisk source(0);
  {
    // Retry writes again and meets the same protection, so the box comes twice; Cancel then ends
    // the check with false. The script lives in its own block so that it is gone before the next
    // one takes over.
    ModalScript script;
    script.Answer(vcl::mrRetry).Answer(vcl::mrCancel);
    EXPECT_FALSE(source.CheckDestination(1));
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{kWriteProtected, kWriteProtected}));
    EXPECT_EQ(script.Asked()[0].buttons, vcl::mbRetryCancel);
  }
  EXPECT_EQ(ReadFile(b), before);
  // Retry once the disk can be written again goes on.
  ::chmod(b.c_str(), 0644);
  ASSERT_TRUE(bios::Unit(1).Insert(b));
  // Protection now comes from a fault with the write-protect status, because a fault can be lifted
  // from inside the box.
  bios::Unit(1).AddBadSector(0, bios::kFaultWrite, bios::kWriteProtected);
  ModalScript script;
  // The handler runs while the box is open: it clears the fault and then answers Retry, so the
  // second write succeeds and one box is all that was asked.
  script.Then([](const vcl::ModalRequest&) {
    bios::Unit(1).ClearFaults();
    return int(vcl::mrRetry);
  });
  EXPECT_TRUE(source.CheckDestination(1));
  EXPECT_EQ(script.Asked().size(), 1u);
}

// The values are read back through the BIOS table vector, since that is where a format takes them
// from. Types 3 and 4 share the gap 6Ch and differ in sectors, 9 against 18. A table that cannot
// be reached gives false.
TEST_F(DiskTest, SetParameterTableSetsGapAndSectorsPerTrack) {
  struct Case {
    std::uint8_t type, gap, sectors;
  };
  for (const Case& c : std::vector<Case>{{1, 0x50, 9}, {2, 0x54, 15}, {3, 0x6C, 9}, {4, 0x6C, 18}}) {
    ASSERT_TRUE(SetParameterTable(c.type));
    EXPECT_EQ(bios::ParameterTableVector()->FormatGapLength(), c.gap);
    EXPECT_EQ(bios::ParameterTableVector()->SectorsPerTrack(), c.sectors);
  }
  bios::SetParameterTableReachable(false);
  EXPECT_FALSE(SetParameterTable(4));
}

TEST_F(DiskTest, DetectionSeesSectorWritesAtOnce) {
  Drives(4, Image("a.img", 1440));
  EXPECT_EQ(Detect(), "T1440kDisk");
  EXPECT_EQ(DosMediaDescriptor(0), 0xF0);
  // The media byte of the boot sector rewritten through the BIOS.
  std::uint8_t boot[512];
  ASSERT_TRUE(TDisk::ReadSectors(0, 0, 0, 1, 1, boot));
  // Offset 15h is the media byte. F9h in a 1.44 MB drive means 720 KB, so the class changes
  // although the image keeps its size and was never reinserted; a boot sector remembered from the
  // first detection would fail this.
  boot[0x15] = 0xF9;
  ASSERT_TRUE(TDisk::WriteSectors(0, 0, 0, 1, 1, boot));
  EXPECT_EQ(DosMediaDescriptor(0), 0xF9);
  EXPECT_EQ(Detect(), "T720kDisk");
}

}  // namespace
}  // namespace hvtest

namespace hvtest {
namespace {

TEST_F(DiskTest, DiskProblemSaysWhatIsWrongWithADamagedImage) {
  // A patch to a good boot sector, and a part of the text that DiskProblem must give for it. Words
  // are stored low byte first, so {0x00, 0x04} at 0Bh is a sector size of 1,024. At 16h the FAT
  // shrinks to 1 sector, where 2,847 clusters of 12 bits need 9.
  struct Case {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  const std::vector<Case> cases{
      {0x00, {0x00}, "no jump instruction"},
      {0x0B, {0x00, 0x04}, "the sector size is not 512 bytes"},
      {0x0D, {0x03}, "sectors per cluster is not a power of two"},
      {0x0E, {0x00, 0x00}, "no reserved sector"},
      {0x10, {0x00}, "the number of FATs"},
      {0x11, {0x00, 0x00}, "the root directory has no entries"},
      {0x15, {0x12}, "the media descriptor"},
      {0x16, {0x01, 0x00}, "the FAT is too small"},
  };
  const std::string good = ReadFile(Image("good.img", 1440));
  for (const Case& c : cases) {
    // Starting from the good image again keeps one case's damage out of the next, so the message
    // can be put down to a single field.
    std::string damaged = good;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) damaged[c.offset + i] = char(c.bytes[i]);
    TempDir::WriteTo(dir_ / "bad.img", damaged);
    Drives(4, dir_ / "bad.img");
    EXPECT_NE(DiskProblem(0).find(c.says), std::string::npos) << DiskProblem(0);
  }
  Drives(4, dir_ / "good.img");
  EXPECT_EQ(DiskProblem(0), "");
  Drives(4, "");
  EXPECT_EQ(DiskProblem(0), "no disk in the drive");
}

}  // namespace
}  // namespace hvtest

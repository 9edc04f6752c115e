// Floppy drives A: and B: through the DOS layer: the FAT volume on the image
// in each unit, DOS's errors, the label search and media changes.
#include <gtest/gtest.h>

#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

// Runs a one-drive DOS system over images made by mkfs.fat. DriveA installs that system, so it
// must come before Fs() or a dos:: call. The tests then read through both the drive's file system
// and the DOS calls, and the last one changes the disk in the BIOS unit beneath them.
class FloppyDriveTest : public ::testing::Test {
 protected:
  void SetUp() override { bios::ResetMachine(); }
  // The DOS system goes first, so it never outlives the machine state it was built on; left to the
  // member's destructor, it would go after the reset.
  void TearDown() override {
    system_.reset();
    bios::ResetMachine();
  }
  // An empty image means a drive with no disk. The old system is dropped first, since the
  // assignment below would otherwise build the new one while the old still stood.
  void DriveA(const std::string& image, int type = 4) {
    system_.reset();
    dos::DriveTable table;
    table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", type, image, false});
    system_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  }
  dos::FileSystem& Fs() { return dos::System().Drives().Find(0)->Fs(); }

  TempDir dir_;
  std::unique_ptr<dos::ScopedDosSystem> system_;
};

TEST_F(FloppyDriveTest, DirectorySearchSpaceAndMediaByteComeFromTheImage) {
  const std::string image = dir_ / "a.img";
  ASSERT_TRUE(MakeImage(image, 720, {"-n", "DATADISK001"}));
  TempDir::WriteTo(dir_ / "h.txt", "hello");
  ASSERT_EQ(RunTool({"mcopy", "-i", image, dir_ / "h.txt", "::/HELLO.TXT"}), 0);
  DriveA(image);
  EXPECT_TRUE(Fs().Ready());
  dos::TSearchRec rec;
  ASSERT_EQ(dos::FindFirst("A:\\*.*", dos::faVolumeID, rec), 0);
  EXPECT_EQ(rec.Name, "DATADISK.001");
  dos::FindClose(rec);
  const std::optional<dos::DirEntry> e = Fs().Lookup({"hello.txt"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "HELLO.TXT");
  EXPECT_EQ(e->size, 5);
  EXPECT_NE(e->mtimeNs, 0);
  // MediaByte and DiskSpace count A: as 1, while Find in Fs() counts it as 0.
  EXPECT_EQ(dos::System().MediaByte(1), 0xF9);
  const dos::SpaceInfo s = dos::System().DiskSpace(1);
  EXPECT_EQ(s.sectorsPerCluster, 2u);
  // 720 KB is 1440 sectors; 14 go to the boot sector, FATs and root directory, leaving 1426, or
  // 713 clusters of 2. HELLO.TXT takes one.
  EXPECT_EQ(s.totalClusters, 713u);
  EXPECT_EQ(s.freeClusters, 712u);
  // A copy can be refused before it starts when a file would not fit in FAT's size field.
  EXPECT_EQ(s.maxFileBytes, 4294967295);
}

TEST_F(FloppyDriveTest, FailuresAreDosErrors) {
  DriveA("");
  EXPECT_FALSE(Fs().Ready());
  try {
    Fs().List({});
    FAIL() << "an empty drive listed";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, dos::deNotReady);
  }
  const std::string image = dir_ / "a.img";
  ASSERT_TRUE(MakeImage(image, 360));
  DriveA(image, 1);
  auto f = Fs().Open({"BIG.BIN"}, dos::OpenMode::Create);
  // 409600 bytes exceed the whole 368640-byte disk, so the write cannot fit whatever the layout.
  const std::string big(400 * 1024, 'b');
  try {
    f->Write(big.data(), big.size());
    FAIL() << "a full disk took the write";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, dos::deDiskFull);
    EXPECT_STREQ(e.what(), "Disk full");
  }
  // The refused write leaves no partial length behind.
  EXPECT_EQ(f->Size(), 0);
}

TEST_F(FloppyDriveTest, AnotherDiskInTheUnitIsSeenAtTheNextAccess) {
  const std::string a = dir_ / "a.img", b = dir_ / "b.img";
  ASSERT_TRUE(MakeImage(a, 1440));
  ASSERT_TRUE(MakeImage(b, 720, {"-n", "SECOND"}));
  DriveA(a);
  Fs().MakeDir({"FIRST"});
  ASSERT_EQ(Fs().List({}).size(), 1u);
  // Goes straight to the unit, without DriveA, so the same DOS system has to notice the change.
  ASSERT_TRUE(bios::Unit(0).Insert(b));
  const std::vector<dos::DirEntry> root = Fs().List({});
  // Both roots hold one entry, so only the name and attribute tell the disks apart.
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].name, "SECOND");
  EXPECT_EQ(root[0].attr, dos::faVolumeID);
  EXPECT_EQ(Fs().MediaByte(), 0xF9);
  Fs().DeleteVolumeLabel();
  Fs().CreateVolumeLabel("THIRD");
  EXPECT_EQ(Fs().VolumeLabel(), "THIRD");
  std::string report;
  EXPECT_EQ(Fsck(b, &report), 0) << report;
  bios::Unit(0).Eject();
  EXPECT_FALSE(Fs().Ready());
}

}  // namespace
}  // namespace hvtest

// What a FAT32 volume keeps beside its FAT: the FSInfo hints, the backup
// boot sector, the dirty bits of entry 1, the reserved top bits of every
// entry, and the FAT copies when mirroring is off.
#include "platform/fat/fat_fixture.h"
#include "platform/fat/recording_device.h"
#include "platform/fat/volume_images.h"

namespace hvtest {
namespace {

// Checks the bookkeeping around the FAT by comparing raw image bytes before and after ordinary
// file operations. Make formats an image and records its layout without mounting it, so a test can
// first plant a hint, a flag or an entry with WriteAt and then call MountFile. PutFiles supplies
// the usual mix of allocating and freeing. The results are read back from the image itself, and in
// places through mtools, so that the volume's own view is not the only witness.
constexpr std::uint64_t kSmallFat32 = 40u << 20;  // 512-byte clusters: about 80,000 of them
const std::vector<std::string> kFat32{"-F", "32", "-S", "512", "-s", "1"};

class Fat32Test : public FatVolumeTest {
 protected:
  // Sets image_ itself because nothing is mounted yet; a caller that wants Vol() must call
  // MountFile afterwards.
  void Make(const std::vector<std::string>& mkfs = kFat32, std::uint64_t bytes = kSmallFat32) {
    ASSERT_TRUE(MakeVolume(dir_ / "volume.img", bytes, mkfs));
    image_ = dir_ / "volume.img";
    layout_ = LayoutOf(image_);
    ASSERT_EQ(layout_.bits, 32);
  }
  std::string FsInfoSector() { return ReadAt(image_, std::uint64_t(layout_.fsInfo) * 512, 512); }
  // SECOND.BIN takes 137 clusters, more than the 128 entries of one FAT32 sector, so its chain
  // crosses FAT sectors. Removing the first file gives 10 clusters back, so the free count has to
  // move both ways.
  void PutFiles() {
    Put("First File With A Long Name.txt", std::string(5000, 'a'));
    Vol().MakeDir(P("A Directory"));
    Put("A Directory/SECOND.BIN", std::string(70000, 'b'));
    Vol().Remove(P("First File With A Long Name.txt"));
  }

  ImageLayout layout_;
};

TEST_F(Fat32Test, FsInfoCountUnknownIsCountedAndThenWrittenTrue) {
  Make();
  // Offset 488 of the FSInfo sector is the free cluster count, and 0xFFFFFFFF there means unknown,
  // so the volume has to count the FAT.
  WriteAt(image_, std::uint64_t(layout_.fsInfo) * 512 + 488, LeBytes(0xFFFFFFFF, 4));
  MountFile(image_);
  {
    // One hold for all: what the volume counted stays known between the
    // operations (a hold taken afresh may find the image changed).
    const bios::ImageLock::Guard hold = Vol().Hold(bios::LockMode::kExclusive);
    EXPECT_EQ(Vol().FreeSpace().freeClusters, CountFreeClusters(image_, layout_));
    PutFiles();
  }
  EXPECT_EQ(FsInfoFree(image_, layout_), CountFreeClusters(image_, layout_));
  ExpectClean();
}

TEST_F(Fat32Test, FsInfoWithAWrongSignatureIsNeverWritten) {
  const struct {
    const char* what;
    std::size_t at;
  } cases[] = {{"lead", 0}, {"struct", 484}, {"trail", 508}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Make();
    WriteAt(image_, std::uint64_t(layout_.fsInfo) * 512 + c.at, "XXXX");
    // A count that would be wrong if it were believed.
    WriteAt(image_, std::uint64_t(layout_.fsInfo) * 512 + 488, LeBytes(5, 4));
    // Taken after both changes, so the comparison below covers the broken signature and the false
    // count together.
    const std::string before = FsInfoSector();
    MountFile(image_);
    EXPECT_EQ(Vol().FreeSpace().freeClusters, CountFreeClusters(image_, layout_));
    PutFiles();
    EXPECT_TRUE(FsInfoSector() == before);
    EXPECT_EQ(Vol().FreeSpace().freeClusters, CountFreeClusters(image_, layout_));
    std::string read;
    ASSERT_TRUE(MtoolsRead(image_, "/A Directory/SECOND.BIN", read));
    EXPECT_EQ(read, std::string(70000, 'b'));
  }
}

TEST_F(Fat32Test, FsInfoCountThatLiesNeitherFillsTheDiskNorStaysWrong) {
  Make();
  WriteAt(image_, std::uint64_t(layout_.fsInfo) * 512 + 488, LeBytes(5, 4));
  MountFile(image_);
  EXPECT_EQ(Vol().FreeSpace().freeClusters, 5u);  // a hint is all there is without reading the FAT
  // The file needs 100 clusters where the hint admits 5, so the write succeeds only if the hint is
  // not taken as the limit.
  Put("LARGER.BIN", std::string(100 * 512, 'l'));
  const std::uint32_t onDisk = FsInfoFree(image_, layout_);
  if (onDisk != 0xFFFFFFFF) EXPECT_EQ(onDisk, CountFreeClusters(image_, layout_));
  EXPECT_EQ(Get("LARGER.BIN"), std::string(100 * 512, 'l'));
}

TEST_F(Fat32Test, AllocationStartsAtTheNextFreeHintAndMovesIt) {
  Make();
  // Offset 492 is the next-free hint. The volume is fresh and cluster 5000 is free, so three
  // clusters run from 5000 to 5002.
  WriteAt(image_, std::uint64_t(layout_.fsInfo) * 512 + 492, LeBytes(5000, 4));
  MountFile(image_);
  Put("HINTED.BIN", std::string(3 * 512, 'h'));
  const std::optional<fat::Entry> e = Vol().Lookup(P("HINTED.BIN"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->firstCluster, 5000u);
  // The hint is the last cluster allocated.
  EXPECT_EQ(FsInfoNextFree(image_, layout_), 5002u);
  ExpectClean();
}

TEST_F(Fat32Test, FsInfoCountIsUnknownOrTrueWhereverWritingStops) {
  bool finished = false;
  for (int writes = 0; !finished && writes < 40; ++writes) {
    SCOPED_TRACE("stopped after " + std::to_string(writes) + " writes");
    Make();
    fat::ImageFileDevice file;
    ASSERT_TRUE(file.Open(image_));
    // The device stops after `writes` writes. Each round starts from a fresh image and allows one
    // write more, so the count on disk is checked at each stopping point in turn.
    RecordingDevice device(file, writes);
    fat::Volume volume(device, [] { return PinnedTime(); });
    try {
      auto f = volume.Open(P("Interrupted File.bin"), fat::OpenMode::Create);
      const std::string data(40 * 512, 'i');
      f->Write(data.data(), data.size());
      finished = !device.Stopped();
    } catch (const fat::Error&) {
    }
    const std::uint32_t onDisk = FsInfoFree(image_, layout_);
    if (onDisk != 0xFFFFFFFF) EXPECT_EQ(onDisk, CountFreeClusters(image_, layout_));
  }
  // Without this the loop could use up its 40 rounds and never see the file data written in full.
  EXPECT_TRUE(finished);
}

TEST_F(Fat32Test, BackupBootSectorStaysAsItWasOrEqualToTheBootSector) {
  Make();
  const std::uint64_t backup = std::uint64_t(layout_.backup) * 512;
  // With a backup sector of 0, the comparisons below would compare the boot sector with itself.
  ASSERT_NE(backup, 0u);
  const std::string before = ReadAt(image_, backup, 512);
  MountFile(image_);
  PutFiles();
  EXPECT_TRUE(ReadAt(image_, backup, 512) == before);
  // A label is written into the boot sector, and so into its backup.
  Vol().CreateLabel("NEW LABEL");
  const std::string boot = ReadAt(image_, 0, 512);
  // The label field is 11 bytes padded with spaces, so the nine characters of the name are
  // followed by two.
  EXPECT_EQ(boot.substr(0x47, 11), "NEW LABEL  ");
  EXPECT_TRUE(ReadAt(image_, backup, 512) == boot);
  std::string label;
  RunTool({"mlabel", "-i", image_, "-s", "::"}, &label);
  EXPECT_NE(label.find("NEW LABEL"), std::string::npos) << label;
  ExpectClean();
}

TEST_F(Fat32Test, DirtyBitsOfEntryOneAreLeftAsTheyWere) {
  const struct {
    const char* what;
    std::vector<std::string> mkfs;
    std::uint64_t bytes;
    std::string entry1;  // the clean-shutdown bit cleared: the volume was not unmounted
  } cases[] = {
      {"FAT16", {"-F", "16"}, 16u << 20, LeBytes(0x7FFF, 2)},
      {"FAT32", kFat32, kSmallFat32, LeBytes(0x07FFFFFF, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Make is not used here because it insists on FAT32, and one case is FAT16.
    ASSERT_TRUE(MakeVolume(dir_ / "volume.img", c.bytes, c.mkfs));
    image_ = dir_ / "volume.img";
    const ImageLayout l = LayoutOf(image_);
    const std::size_t width = c.entry1.size();
    // Entry 1 starts one entry's width into the FAT, at byte 2 for FAT16 and byte 4 for FAT32, so
    // `width` is both its offset and its size.
    for (std::uint32_t k = 0; k < l.fats; ++k) WriteAt(image_, l.FatOffset(k) + width, c.entry1);
    MountFile(image_);
    PutFiles();
    for (std::uint32_t k = 0; k < l.fats; ++k) EXPECT_EQ(ReadAt(image_, l.FatOffset(k) + width, width), c.entry1);
  }
}

TEST_F(Fat32Test, ReservedTopBitsOfEntriesAreKept) {
  Make();
  MountFile(image_);
  Put("OLD.BIN", std::string(2 * 512, 'o'));
  const std::uint32_t old = Vol().Lookup(P("OLD.BIN"))->firstCluster;
  // The old file's link and the next free entry with their top bits set.
  const std::uint32_t next = old + 2;
  for (std::uint32_t k = 0; k < layout_.fats; ++k) {
    // Only the low 28 bits of a FAT32 entry are the link. The reader must mask off 0xA to find old
    // + 1, and the allocator must see 0x50000000 as free.
    WriteAt(image_, layout_.FatOffset(k) + old * 4, LeBytes(0xA0000000 | (old + 1), 4));
    WriteAt(image_, layout_.FatOffset(k) + next * 4, LeBytes(0x50000000, 4));
  }
  MountFile(image_);
  EXPECT_EQ(Get("OLD.BIN"), std::string(2 * 512, 'o'));
  Put("NEW.BIN", "n");
  ASSERT_EQ(Vol().Lookup(P("NEW.BIN"))->firstCluster, next);
  const std::string fat = FatCopy(image_, layout_, 0);
  // The end-of-chain mark 0x0FFFFFFF fills the low 28 bits and the 0x5 above them stays, which
  // gives 0x5FFFFFFF.
  EXPECT_EQ(RawFatEntry(fat, layout_, next), 0x5FFFFFFFu);
  EXPECT_EQ(RawFatEntry(fat, layout_, old), 0xA0000000u | (old + 1));
  Vol().Remove(P("OLD.BIN"));
  // Freeing clears the link bits alone, so a free entry need not be zero as a whole.
  EXPECT_EQ(RawFatEntry(FatCopy(image_, layout_, 0), layout_, old), 0xA0000000u);
  EXPECT_EQ(Vol().FreeSpace().freeClusters, CountFreeClusters(image_, layout_));
}

TEST_F(Fat32Test, WithMirroringOffOnlyTheActiveFatIsUsed) {
  for (std::uint32_t active : {0u, 1u}) {
    SCOPED_TRACE("active FAT " + std::to_string(active));
    Make();
    // Bit 7 turns mirroring off and the low bits name the active FAT, so the flags are 0x80 or
    // 0x81.
    WriteAt(image_, 0x28, LeBytes(0x80 | active, 2));
    const std::string other = FatCopy(image_, layout_, 1 - active);
    MountFile(image_);
    PutFiles();
    EXPECT_TRUE(FatCopy(image_, layout_, 1 - active) == other);
    // The copies were equal after formatting, so a difference proves that the active one was
    // written.
    EXPECT_FALSE(FatCopy(image_, layout_, active) == other);
    // mtools follows the flags too.
    std::string read;
    ASSERT_TRUE(MtoolsRead(image_, "/A Directory/SECOND.BIN", read));
    EXPECT_EQ(read, std::string(70000, 'b'));
    MountFile(image_);
    EXPECT_EQ(Get("A Directory/SECOND.BIN"), std::string(70000, 'b'));
    // Make read the layout before the flags were changed, so it is read again for the count.
    layout_ = LayoutOf(image_);
    EXPECT_EQ(FsInfoFree(image_, layout_), CountFreeClusters(image_, layout_));
  }
}

}  // namespace
}  // namespace hvtest

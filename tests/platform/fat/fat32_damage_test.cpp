// FAT16 and FAT32 volumes that lie or are damaged: boot sectors whose
// fields cannot be trusted, chains that loop or leave the volume, images
// cut short. Each is refused, or read as far as it is sound, with a
// message that says what is wrong; none is written outside its device.
#include <filesystem>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/recording_device.h"
#include "platform/fat/volume_images.h"
#include "support/hang_guard.h"

namespace hvtest {
namespace {

// Builds a sound volume, damages its raw bytes, then checks that what can no longer be followed is
// refused with an exact problem and message, while the rest is still served. Damaged works in a
// fixed order: format, write FILE.TXT and DIR, note their first clusters and the layout, drop the
// volume, run the callback, mount again. Callbacks and SetEntry rely on layout_, file_ and
// dirCluster_ being filled in by then. Tests that must show nothing was written put a second
// volume over a RecordingDevice and count its writes.
class Fat32DamageTest : public FatVolumeTest {
 protected:
  // A FAT32 volume (512-byte clusters) or a FAT16 one holding FILE.TXT
  // (three clusters) and DIR, then changed by `damage` and mounted afresh.
  void Damaged(const std::function<void(const ImageLayout&)>& damage, bool fat16 = false) {
    const std::string image = dir_ / "volume.img";
    // The cluster count decides the FAT type: 40 MiB in 512-byte clusters gives close to 81,920,
    // above the 65,525 that FAT32 needs, while 16 MiB gives fewer than 32,768.
    ASSERT_TRUE(MakeVolume(image, fat16 ? 16u << 20 : 40u << 20,
                           {"-F", fat16 ? "16" : "32", "-S", "512", "-s", "1"}));
    MountFile(image);
    Put("FILE.TXT", std::string(1500, 'f'));
    Vol().MakeDir(P("DIR"));
    file_ = Vol().Lookup(P("FILE.TXT"))->firstCluster;
    dirCluster_ = Vol().Lookup(P("DIR"))->firstCluster;
    // The layout and both first clusters are taken while the volume is sound; after the damage the
    // boot sector or the chains may no longer lead to them.
    layout_ = LayoutOf(image);
    // The volume is dropped before the image changes under it, so the one mounted below starts
    // from the damaged bytes.
    volume_.reset();
    damage(layout_);
    MountFile(image);
  }
  // Sets a FAT entry in every copy.
  void SetEntry(std::uint32_t cluster, std::uint32_t value) {
    // With all copies equal, the damage shows whichever one is read. An entry is bits / 8 bytes
    // wide: cluster 10 lies 40 bytes into a FAT32 table and 20 into a FAT16 one.
    for (std::uint32_t k = 0; k < layout_.fats; ++k)
      WriteAt(image_, layout_.FatOffset(k) + cluster * (layout_.bits / 8), LeBytes(value, layout_.bits / 8));
  }

  ImageLayout layout_;
  std::uint32_t file_ = 0, dirCluster_ = 0;
};

TEST_F(Fat32DamageTest, BootSectorsThatLieAreRefusedSayingWhy) {
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
    std::string reason;
    bool fat16 = false;
  };
  // Each row changes one boot sector field, so the reason can be tied to it. A FAT of 16 sectors,
  // for example, has 16 * 512 / 4 = 2048 entries for some 80,000 clusters; flags of 0x83 turn
  // mirroring off and pick FAT 3, where mkfs.fat made two FATs.
  const std::vector<Case> cases{
      {"sector size 4096", 0x0B, LeBytes(4096, 2), "the sector size is not 512 bytes"},
      {"sectors per cluster 0", 0x0D, LeBytes(0, 1), "sectors per cluster is not a power of two up to 128"},
      {"sectors per cluster 3", 0x0D, LeBytes(3, 1), "sectors per cluster is not a power of two up to 128"},
      {"reserved sectors 0", 0x0E, LeBytes(0, 2), "no reserved sector for the boot sector"},
      {"FAT size 0", 0x24, LeBytes(0, 4), "the FAT has no sectors"},
      {"FAT region past the end", 0x24, LeBytes(0x100000, 4), "the system area fills the whole volume"},
      {"FAT too small", 0x24, LeBytes(16, 4), "the FAT is too small for the clusters"},
      {"FAT32 with a root entry count", 0x11, LeBytes(512, 2), "a FAT32 volume has a root directory entry count"},
      {"root cluster 0", 0x2C, LeBytes(0, 4), "the root directory's first cluster (0) lies outside the volume"},
      {"root cluster past the end", 0x2C, LeBytes(0x0FFFFFF0, 4),
       "the root directory's first cluster (268435440) lies outside the volume"},
      {"FAT32 version 1.0", 0x2A, LeBytes(0x0100, 2), "the FAT32 version is not 0.0"},
      {"active FAT that is not there", 0x28, LeBytes(0x83, 2), "the active FAT is not one of the volume's FATs"},
      {"FAT16 without root entries", 0x11, LeBytes(0, 2), "the root directory has no entries", true},
      {"FAT16 without FATs", 0x10, LeBytes(0, 1), "the number of FATs is not 1 to 4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Damaged([&](const ImageLayout&) { WriteAt(dir_ / "volume.img", c.at, c.bytes); }, c.fat16);
    RecordingDevice counted(*device_);
    // Building a volume over a bad boot sector does not throw; the error comes from the operations
    // below.
    fat::Volume volume(counted);
    EXPECT_FALSE(volume.Ready());
    for (const std::function<void()>& op : std::vector<std::function<void()>>{
             [&] { volume.List({}); }, [&] { volume.Open(P("NEW.TXT"), fat::OpenMode::Create); },
             [&] { volume.FreeSpace(); }}) {
      const std::optional<fat::Error> e = ErrorOf(op);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->code, fat::kGeneralFailure);
      EXPECT_EQ(e->problem, fat::Problem::kBadBootSector);
      EXPECT_EQ(e->detail, c.reason);
    }
    EXPECT_EQ(fat::Describe(*ErrorOf([&] { volume.List({}); }), "D:"),
              "The disk in drive D: cannot be read as a FAT disk: its boot sector cannot be trusted (" + c.reason +
                  "). Nothing was changed; check the disk with a repair tool such as fsck.fat.");
    // Open with Create was among the operations, so zero writes shows that the refusal comes
    // first.
    EXPECT_EQ(counted.Writes(), 0);
  }
}

TEST_F(Fat32DamageTest, VolumeLargerThanItsImageIsShortAndNeverTouched) {
  Damaged([&](const ImageLayout& l) {
    // The boot sector still claims the full size, but the last 100 sectors, 51,200 bytes, are
    // gone.
    std::filesystem::resize_file(dir_ / "volume.img", std::uint64_t(l.totalSectors - 100) * 512);
  });
  RecordingDevice counted(*device_);
  fat::Volume volume(counted);
  EXPECT_EQ(ProblemOf([&] { volume.List({}); }), fat::Problem::kShortImage);
  EXPECT_EQ(ProblemOf([&] { volume.Open(P("NEW.TXT"), fat::OpenMode::Create); }), fat::Problem::kShortImage);
  EXPECT_EQ(counted.Writes(), 0);
}

TEST_F(Fat32DamageTest, ChainsThatLoopOrLeaveTheVolumeAreRefusedWithinSeconds) {
  // The entry of the file's cluster `first + at` set to value(first).
  struct Case {
    const char* what;
    bool fat16;
    std::uint32_t at;
    std::function<std::uint32_t(std::uint32_t first)> value;
    std::function<std::string(std::uint32_t first)> detail;
  };
  const auto is = [](std::uint32_t v) { return [v](std::uint32_t) { return v; }; };
  const auto text = [](const std::string& s) { return [s](std::uint32_t) { return s; }; };
  // FILE.TXT takes clusters first to first + 2, so `at` 1 changes the second link. The FAT32 loop
  // runs first, first + 1, first; in the FAT16 loop a cluster links to itself. With `at` 0 the
  // chain already fails at its first cluster.
  const std::vector<Case> cases{
      {"FAT32 loop", false, 1, [](std::uint32_t first) { return first; }, text("leads back into itself")},
      {"FAT16 loop", true, 1, [](std::uint32_t first) { return first + 1; }, text("leads back into itself")},
      {"FAT32 link past the end", false, 1, is(0x0FFFFFF0), text("leads to cluster 268435440, outside the volume")},
      {"FAT16 link to a free cluster", true, 1, is(0),
       [](std::uint32_t first) {
         return "runs into cluster " + std::to_string(first + 1) + ", which the FAT marks free";
       }},
      {"FAT32 cluster marked bad", false, 0, is(0x0FFFFFF7),
       [](std::uint32_t first) { return "runs into cluster " + std::to_string(first) + ", which the FAT marks bad"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Damaged([&](const ImageLayout&) { SetEntry(file_ + c.at, c.value(file_)); }, c.fat16);
    const HangGuard guard(10, c.what);
    const std::optional<fat::Error> e = ErrorOf([&] { Get("FILE.TXT"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->problem, fat::Problem::kDamagedChain);
    EXPECT_EQ(fat::Describe(*e, "D:"), "The disk in drive D: is damaged: the cluster chain of D:\\FILE.TXT that starts "
                                       "at cluster " + std::to_string(file_) + " " + c.detail(file_) +
                                       ". Nothing was changed; check the disk with a repair tool such as fsck.fat.");
    EXPECT_EQ(ProblemOf([&] {
                auto f = Vol().Open(P("FILE.TXT"), fat::OpenMode::ReadWrite);
                // Byte 1500 lies in the third cluster, bytes 1024 to 1535, so these four bytes
                // need no new cluster, but the write must still follow the broken chain to reach
                // it.
                f->Seek(1500);
                f->Write("more", 4);
              }),
              fat::Problem::kDamagedChain);
    // The rest of the volume is served, and deleting frees what can be followed.
    EXPECT_EQ(Vol().List(P("DIR")).size(), 0u);
    Vol().Remove(P("FILE.TXT"));
    EXPECT_FALSE(Vol().Lookup(P("FILE.TXT")));
  }
}

TEST_F(Fat32DamageTest, Fat32RootOrDirectoryThatLoopsIsRefused) {
  const HangGuard guard(10, "looping FAT32 directories");
  // The root's cluster leads back to itself.
  Damaged([&](const ImageLayout& l) { SetEntry(l.rootCluster, l.rootCluster); });
  EXPECT_EQ(ProblemOf([&] { Vol().List({}); }), fat::Problem::kDamagedChain);
  EXPECT_EQ(ProblemOf([&] { Put("NEW.TXT", "x"); }), fat::Problem::kDamagedChain);
  // A directory that leads into the root's cluster lies inside itself.
  Damaged([&](const ImageLayout& l) { SetEntry(dirCluster_, l.rootCluster); });
  // The damage is in DIR's chain, yet listing the root reports it; reading FILE.TXT by name still
  // works.
  EXPECT_EQ(ProblemOf([&] { Vol().List({}); }), fat::Problem::kDirectoryLoop);
  EXPECT_EQ(Get("FILE.TXT"), std::string(1500, 'f'));
}

}  // namespace
}  // namespace hvtest

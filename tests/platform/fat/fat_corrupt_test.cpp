// Damaged, foreign and unusual disks: errors, never crashes, and never a
// write outside the image.
#include <filesystem>

#include "platform/fat/fat_fixture.h"

namespace hvtest {
namespace {

// Sector 0 is the boot sector and the two FATs take nine sectors each, so the root starts at 1 + 2
// * 9 = 19.
constexpr std::size_t kFat1 = 512, kRoot = 19 * 512;  // 1.44 MB layout

// Overwrites bytes in place and never lengthens the image, so the whole range must lie inside it.
void Poke(std::string& image, std::size_t at, const std::vector<int>& bytes) {
  for (int b : bytes) image[at++] = char(b);
}

// Damage is done to the image as a host file, outside the volume, which is then mounted anew so
// that nothing read earlier can hide it.
class FatCorruptTest : public FatVolumeTest {
 protected:
  // A 1.44 MB disk with FILE.TXT (3 clusters, 2-4) and DIR (cluster 5),
  // then changed by `damage` and mounted afresh.
  void Damaged(const std::function<void(std::string&)>& damage) {
    Format(1440);
    // 1500 bytes need three 512-byte clusters. Creating this file before DIR fixes the cluster
    // numbers and the root slots (0 and 1) that the tests poke at.
    Put("FILE.TXT", std::string(1500, 'f'));
    Vol().MakeDir(P("DIR"));
    std::string bytes = ReadFile(image_);
    damage(bytes);
    TempDir::WriteTo(image_, bytes);
    Mount(image_, 4);
  }
  // Every operation fails with an error and the image stays as it is.
  void ExpectOnlyErrors(int code) {
    const std::string before = ReadFile(image_);
    EXPECT_EQ(CodeOf([&] { Vol().List({}); }), code);
    EXPECT_EQ(CodeOf([&] { Put("NEW.TXT", "x"); }), code);
    EXPECT_EQ(CodeOf([&] { Vol().FreeSpace(); }), code);
    EXPECT_TRUE(ReadFile(image_) == before);
  }
};

// Each case spoils one field of the boot sector. The volume must then report itself not ready and
// refuse reading and writing alike.
TEST_F(FatCorruptTest, BootSectorsThatCannotBeTrustedMakeTheDiskUnknown) {
  struct Case {
    const char* what;
    std::size_t at;
    std::vector<int> bytes;
  };
  // Offsets are those of the boot sector and words are little-endian, so {0, 4} is 1024. In the
  // last case one FAT sector holds 341 entries of 12 bits, far too few for the 2847 clusters of
  // this disk.
  const std::vector<Case> cases{
      {"no jump instruction", 0x00, {0x00}},
      {"bytes per sector 0", 0x0B, {0, 0}},
      {"bytes per sector 1024", 0x0B, {0, 4}},
      {"sectors per cluster 0", 0x0D, {0}},
      {"sectors per cluster 3", 0x0D, {3}},
      {"reserved sectors 0", 0x0E, {0, 0}},
      {"reserved sectors past the disk", 0x0E, {0xFF, 0xFF}},
      {"no FATs", 0x10, {0}},
      {"root entries 0", 0x11, {0, 0}},
      {"total sectors 0", 0x13, {0, 0}},
      {"media byte 0", 0x15, {0}},
      {"sectors per FAT 0 (FAT32)", 0x16, {0, 0}},
      {"FAT too small for its clusters", 0x16, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Formats afresh each time, so damage from one case does not carry over to the next.
    Damaged([&](std::string& b) { Poke(b, c.at, c.bytes); });
    EXPECT_FALSE(Vol().Ready());
    ExpectOnlyErrors(fat::kGeneralFailure);
  }
}

// A FAT12 entry takes 12 bits. That of cluster 3 is the high half of byte 4 and all of byte 5, so
// {0x20, 0x00} makes it 002h. The zero low half of byte 4 belongs to cluster 2 and leaves its link
// to 3 intact.
TEST_F(FatCorruptTest, BrokenChainsGiveErrors) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // FAT12 entries of clusters 2-5: 2 -> 3 -> 4 -> end, 5 end.
  const std::vector<Case> cases{
      {"file chain loops", [](std::string& b) { Poke(b, kFat1 + 4, {0x20, 0x00}); }},       // 3 -> 2
      {"file chain leaves the disk", [](std::string& b) { Poke(b, kFat1 + 4, {0x00, 0xFF}); }},  // 3 -> FF0h
      {"file chain runs into a free cluster", [](std::string& b) { Poke(b, kFat1 + 4, {0x00, 0x00}); }},
      {"file starts past the disk", [](std::string& b) { Poke(b, kRoot + 26, {0xFF, 0x0F}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Damaged(c.damage);
    // The boot sector is sound, so the disk mounts and the damage shows only when the chain is
    // followed.
    EXPECT_TRUE(Vol().Ready());
    // Kept to prove that a link past the last cluster does not make a write lengthen the image
    // file.
    const std::uintmax_t size = std::filesystem::file_size(image_);
    EXPECT_EQ(CodeOf([&] { Get("FILE.TXT"); }), fat::kGeneralFailure);
    // The four bytes would fit in the third cluster, but reaching it means following the broken
    // chain.
    EXPECT_EQ(CodeOf([&] {
                auto f = Vol().Open(P("FILE.TXT"), fat::OpenMode::ReadWrite);
                f->Seek(1500);
                f->Write("more", 4);
              }),
              fat::kGeneralFailure);
    EXPECT_EQ(std::filesystem::file_size(image_), size);
    // Deleting frees what can be followed and removes the entry.
    Vol().Remove(P("FILE.TXT"));
    EXPECT_FALSE(Vol().Lookup(P("FILE.TXT")));
  }
}

// For cluster 5 the entry is the high half of byte 7 and all of byte 8, so {0x5F, 0x00} makes it
// 005h while the F keeps the end mark of cluster 4.
TEST_F(FatCorruptTest, DirectoriesThatPointNowhereGiveErrors) {
  // DIR's cluster 5 pointing at itself, then DIR's entry pointing at cluster 0.
  Damaged([](std::string& b) { Poke(b, kFat1 + 7, {0x5F, 0x00}); });
  EXPECT_EQ(CodeOf([&] { Vol().List(P("DIR")); }), fat::kGeneralFailure);
  EXPECT_EQ(CodeOf([&] { Put("DIR/A.TXT", "a"); }), fat::kGeneralFailure);
  // A subdirectory at cluster 0 is the root again: a loop, refused already
  // where it is listed.
  Damaged([](std::string& b) { Poke(b, kRoot + 32 + 26, {0, 0}); });
  EXPECT_EQ(CodeOf([&] { Vol().List(P("DIR")); }), fat::kGeneralFailure);
  EXPECT_EQ(CodeOf([&] { Vol().List({}); }), fat::kGeneralFailure);
  // Only listing is refused: a file beside the damaged entry can still be opened and read.
  EXPECT_EQ(Get("FILE.TXT"), std::string(1500, 'f'));
}

// The length is checked against the file system as a whole. In the 700,000-byte case all file data
// still lies inside the image, and it is refused all the same.
TEST_F(FatCorruptTest, ImageShorterThanItsFileSystemIsDamagedAndNeverTouched) {
  struct Case {
    const char* what;
    std::uintmax_t bytes;
  };
  const std::vector<Case> cases{
      {"cut to 700,000 bytes", 700000},
      {"one byte short", 1474559},
      {"cut inside the root directory", 12 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Format(1440, {"-n", "WHOLE"});
    Put("EARLY.TXT", "early");
    Put("LATE.BIN", std::string(300000, 'l'));
    std::filesystem::resize_file(image_, c.bytes);
    const std::string before = ReadFile(image_);
    Mount(image_, 4);
    EXPECT_FALSE(Vol().Ready());
    const std::vector<std::function<void()>> ops{
        [&] { Vol().List({}); },          [&] { Vol().Label(); },
        [&] { Vol().FreeSpace(); },       [&] { Get("EARLY.TXT"); },
        [&] { Put("NEW.TXT", "x"); },     [&] { Vol().Remove(P("LATE.BIN")); },
        [&] { Vol().MakeDir(P("DIR")); }, [&] { Vol().CreateLabel("CUT"); },
    };
    for (const auto& op : ops) {
      const std::optional<fat::Error> e = ErrorOf(op);
      // Has to stop the test, since the lines below use the error.
      ASSERT_TRUE(e);
      EXPECT_EQ(e->code, fat::kGeneralFailure);
      EXPECT_EQ(e->problem, fat::Problem::kShortImage);
    }
    const std::optional<fat::Error> e = ErrorOf([&] { Vol().List({}); });
    // The sector count is rounded down, so an image one byte short reports 2879 of 2880.
    EXPECT_EQ(fat::Describe(*e, "A:"),
              "The disk in drive A: is damaged: its image file is shorter than its file system says (" +
                  std::to_string(c.bytes / 512) +
                  " of 2880 sectors; it may have been cut short while it was copied). Nothing was changed; check "
                  "the disk with a repair tool such as fsck.fat.");
    EXPECT_TRUE(ReadFile(image_) == before);
  }
}

// Extra bytes at the end are harmless: they neither add clusters nor get cut off, even when they
// do not fill whole sectors.
TEST_F(FatCorruptTest, ImageLongerThanItsFileSystemIsServed) {
  Format(1440);
  Put("EARLY.TXT", "early");
  std::filesystem::resize_file(image_, 1474560 + 1000);
  Mount(image_, 4);
  EXPECT_TRUE(Vol().Ready());
  // 2880 sectors less the 33 for boot sector, FATs and root, at one sector per cluster.
  EXPECT_EQ(Vol().FreeSpace().totalClusters, 2847u);
  Put("NEW.TXT", "new");
  EXPECT_EQ(Get("EARLY.TXT"), "early");
  std::string read;
  ASSERT_TRUE(MtoolsRead(image_, "/NEW.TXT", read));
  EXPECT_EQ(read, "new");
  EXPECT_EQ(std::filesystem::file_size(image_), 1474560u + 1000u);
}

TEST_F(FatVolumeTest, DiskWithoutBpbIsKnownByItsFatId) {
  Format(160);
  Put("OLD.TXT", "dos 1");
  std::string bytes = ReadFile(image_);
  bytes.replace(0, 512, std::string(512, '\0'));  // DOS 1.x boot sectors had no BPB
  TempDir::WriteTo(image_, bytes);
  Mount(image_, 1);
  // With the boot sector blank, this value can only come from the first byte of the FAT.
  EXPECT_EQ(Vol().MediaDescriptor(), 0xFE);
  EXPECT_EQ(Get("OLD.TXT"), "dos 1");
  EXPECT_FALSE(Vol().Layout().hasBpb);
}

// Runs the volume on a memory device instead of a BIOS unit, with a disk large enough for 16-bit
// FAT entries.
TEST_F(FatVolumeTest, Fat16VolumeInMemory) {
  const std::string path = dir_ / "fat16.img";
  ASSERT_EQ(RunTool({"mkfs.fat", "-C", "--invariant", "-F", "16", path, "16384"}), 0);
  const std::string bytes = ReadFile(path);
  fat::MemoryDevice device(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  fat::Volume volume(device, [] { return PinnedTime(); });
  EXPECT_EQ(volume.Layout().fatBits, 16);
  volume.MakeDir(P("SUB"));
  auto f = volume.Open(P("SUB/DATA.BIN"), fat::OpenMode::Create);
  const std::string data(200000, 'd');
  f->Write(data.data(), data.size());
  f->Close();
  const std::vector<std::uint8_t>& out = device.Bytes();
  // The volume changed only the copy in memory, so it is written back for fsck.fat and mtools,
  // which need a host file.
  TempDir::WriteTo(path, std::string(out.begin(), out.end()));
  std::string report;
  EXPECT_EQ(Fsck(path, &report), 0) << report;
  std::string read;
  ASSERT_TRUE(MtoolsRead(path, "/SUB/DATA.BIN", read));
  EXPECT_TRUE(read == data);
}

}  // namespace
}  // namespace hvtest

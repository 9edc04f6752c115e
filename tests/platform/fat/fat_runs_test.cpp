// Files move by runs of contiguous clusters: on fragmented disks, at
// offsets that cut sectors, the bytes are the same as fsck.fat and mtools
// see them, and a run with a bad sector in it stops there.
#include <random>

#include "platform/fat/fat_fixture.h"

namespace hvtest {
namespace {

using fat::OpenMode;

class FatRunsTest : public FatVolumeTest, public ::testing::WithParamInterface<int> {};

TEST_P(FatRunsTest, WritesAndReadsAcrossFragmentsMatchMtools) {
  Format(GetParam());
  const std::uint32_t cb = Vol().FreeSpace().sectorsPerCluster * 512;
  std::mt19937 rng(GetParam());
  // Holes of one, two and three clusters between files that stay.
  for (int i = 0; i < 40; ++i) Put("F" + std::to_string(i), RandomBytes(rng, (1 + i % 3) * cb));
  for (int i = 0; i < 40; i += 2) Vol().Remove(P("F" + std::to_string(i)));
  std::string big = RandomBytes(rng, 60 * cb + 123);  // fills the holes, then runs on
  Put("BIG.BIN", big);
  // Writes that begin and end inside sectors, over fragment boundaries,
  // and one past the end that leaves a gap of zeros.
  auto f = Vol().Open(P("BIG.BIN"), OpenMode::ReadWrite);
  for (const std::uint32_t at : {std::uint32_t(7), cb - 3, 5 * cb + 511, 17 * cb + 1}) {
    const std::string piece = RandomBytes(rng, 3 * cb + 77);
    f->Seek(at);
    f->Write(piece.data(), piece.size());
    big.replace(at, piece.size(), piece);
  }
  const std::string tail = RandomBytes(rng, 700);
  f->Seek(big.size() + 2 * cb + 5);
  f->Write(tail.data(), tail.size());
  big += std::string(2 * cb + 5, '\0') + tail;
  // Reads that begin and end inside sectors.
  for (const std::uint32_t at : {std::uint32_t(1), cb + 100, 9 * cb - 1}) {
    std::string part(4 * cb + 3, '\0');
    f->Seek(at);
    ASSERT_EQ(f->Read(part.data(), part.size()), part.size());
    EXPECT_TRUE(part == big.substr(at, part.size())) << at;
  }
  f->Close();
  EXPECT_TRUE(Get("BIG.BIN") == big);
  ExpectClean();
  std::string read;
  ASSERT_TRUE(MtoolsRead(image_, "/BIG.BIN", read));
  EXPECT_TRUE(read == big);
  for (int i = 1; i < 40; i += 2) {
    ASSERT_TRUE(MtoolsRead(image_, "/F" + std::to_string(i), read));
    EXPECT_EQ(read.size(), (1 + i % 3) * cb) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ClusterSizes, FatRunsTest, ::testing::Values(1440, 720));

TEST_F(FatVolumeTest, AMegabyteGoesToTheDeviceInAFewTransfers) {
  const std::string path = dir_ / "mem.img";
  ASSERT_TRUE(MakeImage(path, 1440));
  const std::string bytes = ReadFile(path);
  fat::MemoryDevice device(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  fat::Volume volume(device, [] { return PinnedTime(); });
  const std::string data(1 << 20, 'm');
  auto f = volume.Open(P("BIG.BIN"), OpenMode::Create);
  const std::uint64_t before = device.Poll();  // counts the device's write calls
  f->Write(data.data(), data.size());
  // The data in one run, the FAT's changed sectors once per copy, the entry.
  EXPECT_LE(device.Poll() - before, 4u);
  f->Close();
  const std::vector<std::uint8_t>& out = device.Bytes();
  TempDir::WriteTo(path, std::string(out.begin(), out.end()));
  ExpectCleanImage(path);
}

TEST_F(FatVolumeTest, ABadSectorInARunFailsTheTransferThere) {
  Format(1440);
  Put("DATA.BIN", std::string(20 * 512, 'd'));  // clusters 2..21: sectors 33..52
  bios::Unit(0).AddBadSector(40, bios::kFaultRead | bios::kFaultWrite);
  EXPECT_EQ(CodeOf([&] { Get("DATA.BIN"); }), fat::kReadFault);
  const std::string fresh(20 * 512, 'n');
  EXPECT_EQ(CodeOf([&] {
              auto f = Vol().Open(P("DATA.BIN"), OpenMode::Write);
              f->Write(fresh.data(), fresh.size());
            }),
            fat::kWriteFault);
  bios::Unit(0).ClearFaults();
  // The sectors before the bad one took the new bytes; the rest kept the old.
  const std::string now = Get("DATA.BIN");
  EXPECT_EQ(now.substr(0, 7 * 512), std::string(7 * 512, 'n'));
  EXPECT_EQ(now.substr(7 * 512), std::string(13 * 512, 'd'));
}

}  // namespace
}  // namespace hvtest

// FAT16 and FAT32 volumes made by mkfs.fat, written by the volume and read
// back by mtools and fsck.fat: trees with long names, files that grow
// across many FAT sectors, deletes; every FAT copy equal, the FSInfo count
// true, the backup boot sector and the dirty bits left as they were.
#include <algorithm>
#include <map>
#include <random>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/volume_images.h"

namespace hvtest {
namespace {

struct VolumeFormat {
  const char* name;
  std::uint64_t bytes;
  std::vector<std::string> mkfs;
  int bits;
};

std::ostream& operator<<(std::ostream& os, const VolumeFormat& f) { return os << f.name; }

const std::vector<VolumeFormat> kFormats{
    {"Fat16Cluster512", 16u << 20, {"-F", "16", "-S", "512", "-s", "1"}, 16},
    {"Fat16Cluster2K", 64u << 20, {"-F", "16", "-S", "512", "-s", "4"}, 16},
    {"Fat16Cluster64K", 300u << 20, {"-F", "16", "-S", "512", "-s", "128"}, 16},
    {"Fat32Cluster512", 40u << 20, {"-F", "32", "-S", "512", "-s", "1"}, 32},
    {"Fat32Cluster4K", 300u << 20, {"-F", "32", "-S", "512", "-s", "8"}, 32},
    {"Fat32Cluster64K", 4200ull << 20, {"-F", "32", "-S", "512", "-s", "128"}, 32},
    {"Fat32OneFat", 40u << 20, {"-F", "32", "-S", "512", "-s", "1", "-f", "1"}, 32},
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class FatFormatsTest : public FatVolumeTest, public ::testing::WithParamInterface<VolumeFormat> {
 protected:
  void SetUp() override {
    FatVolumeTest::SetUp();
    ASSERT_TRUE(MakeVolume(dir_ / "volume.img", GetParam().bytes, GetParam().mkfs));
    MountFile(dir_ / "volume.img");
    layout_ = LayoutOf(image_);
    ASSERT_EQ(layout_.bits, GetParam().bits);
    ASSERT_EQ(Vol().Layout().fatBits, GetParam().bits);
  }

  // What mtools and fsck.fat see is what was written, and the FAT copies
  // and the FSInfo count agree with the FAT.
  void ExpectReadBack(const std::map<std::string, std::string>& files, const std::vector<std::string>& dirs) {
    ExpectClean();
    std::vector<std::string> tree(dirs);
    for (const auto& [path, contents] : files) {
      tree.push_back(path);
      std::string read;
      ASSERT_TRUE(MtoolsRead(image_, path, read)) << path;
      EXPECT_TRUE(read == contents) << path;
    }
    EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted(tree));
    for (std::uint32_t k = 1; k < layout_.fats; ++k) EXPECT_TRUE(FatCopy(image_, layout_, k) == FatCopy(image_, layout_, 0));
    if (layout_.bits == 32) EXPECT_EQ(FsInfoFree(image_, layout_), CountFreeClusters(image_, layout_));
    EXPECT_EQ(Vol().FreeSpace().freeClusters, CountFreeClusters(image_, layout_));
  }

  ImageLayout layout_;
};

TEST_P(FatFormatsTest, TreeWrittenGrownAndPrunedReadsBackWithMtools) {
  const std::uint32_t clusterBytes = layout_.sectorsPerCluster * 512;
  std::mt19937 rng(7);
  std::map<std::string, std::string> files;
  const auto put = [&](const std::string& path, std::size_t bytes) {
    files["/" + path] = RandomBytes(rng, bytes);
    Put(path, files["/" + path]);
  };
  Vol().MakeDir(P("Long Directory Name"));
  Vol().MakeDir(P("Long Directory Name/Second Level"));
  Vol().MakeDir(P("SHORT"));
  put("Long Directory Name/a file with a long name.txt", 3000);
  put("Long Directory Name/Second Level/Deep File.bin", clusterBytes * 2 + 17);
  put("SHORT/PLAIN.TXT", 10);
  // Enough names to take several clusters of a directory (and of a FAT32 root).
  for (int i = 0; i < 40; ++i) put("Root entry number " + std::to_string(i) + ".dat", std::size_t(i) * 37);

  // Two files grown in turn, a little more than a cluster at a time, until
  // each has the clusters of three FAT sectors (of one, for 64 KB clusters,
  // to keep the data small): their chains interleave across the sectors.
  const std::uint32_t grownClusters = 512 / (layout_.bits / 8) * (clusterBytes >= 65536 ? 1 : 3);
  auto a = Vol().Open(P("Grown File A.bin"), fat::OpenMode::Create);
  auto b = Vol().Open(P("SHORT/GROWN_B.BIN"), fat::OpenMode::Create);
  std::string& dataA = files["/Grown File A.bin"];
  std::string& dataB = files["/SHORT/GROWN_B.BIN"];
  while (dataA.size() < std::size_t(clusterBytes) * grownClusters) {
    const std::string pieceA = RandomBytes(rng, clusterBytes + 123), pieceB = RandomBytes(rng, clusterBytes + 45);
    a->Write(pieceA.data(), pieceA.size());
    b->Write(pieceB.data(), pieceB.size());
    dataA += pieceA;
    dataB += pieceB;
  }
  a->Close();
  b->Close();
  std::vector<std::string> dirs{"/Long Directory Name/", "/Long Directory Name/Second Level/", "/SHORT/"};
  ExpectReadBack(files, dirs);

  // Deletes free what they held, in the FAT and in the FSInfo count.
  for (int i = 0; i < 40; i += 3) {
    const std::string path = "Root entry number " + std::to_string(i) + ".dat";
    Vol().Remove(P(path));
    files.erase("/" + path);
  }
  Vol().Remove(P("SHORT/GROWN_B.BIN"));
  files.erase("/SHORT/GROWN_B.BIN");
  Vol().Remove(P("Long Directory Name/Second Level/Deep File.bin"));
  files.erase("/Long Directory Name/Second Level/Deep File.bin");
  Vol().RemoveDir(P("Long Directory Name/Second Level"));
  dirs.erase(dirs.begin() + 1);
  ExpectReadBack(files, dirs);
  EXPECT_EQ(Get("Grown File A.bin"), files["/Grown File A.bin"]);
}

INSTANTIATE_TEST_SUITE_P(Formats, FatFormatsTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hvtest

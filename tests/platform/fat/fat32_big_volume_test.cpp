// Big FAT32 volumes on sparse images: a 32 GB volume served without its
// FAT in memory, and a file at FAT's size limit of 4 GB less one byte.
#include <fstream>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/volume_images.h"

namespace hvtest {
namespace {

// AddressSanitizer keeps freed memory in quarantine and maps shadow memory
// beside every allocation, so resident memory says nothing of what the
// driver holds there; the memory bound is checked in plain builds only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeans = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeans = false;
#else
constexpr bool kResidentMemoryMeans = true;
#endif
#else
constexpr bool kResidentMemoryMeans = true;
#endif

// The process's resident memory in KB.
std::uint64_t ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

TEST_F(FatVolumeTest, Fat32Of32GbIsServedWithoutItsWholeFatInMemory) {
  const std::string image = dir_ / "big.img";
  ASSERT_TRUE(MakeVolume(image, 32ull << 30, {"-F", "32"}));
  const ImageLayout l = LayoutOf(image);
  const std::uint64_t fatKb = std::uint64_t(l.fatSectors) * 512 / 1024;
  ASSERT_GE(fatKb, 4096u);
  std::mt19937 rng(32);
  const std::string data = RandomBytes(rng, 300000);
  std::string read(data.size(), '\0');

  const std::uint64_t before = ResidentKb();
  MountFile(image);
  EXPECT_EQ(Vol().Layout().fatBits, 32);
  const fat::Space space = Vol().FreeSpace();
  EXPECT_EQ(space.totalClusters, l.clusters);
  EXPECT_EQ(space.freeClusters, l.clusters - 1);
  Vol().MakeDir(P("A Directory On A Big Volume"));
  Put("A Directory On A Big Volume/the data file.bin", data);
  auto f = Vol().Open(P("A Directory On A Big Volume/the data file.bin"), fat::OpenMode::Read);
  read.resize(f->Read(read.data(), read.size()));
  f->Close();
  const std::uint64_t grown = ResidentKb() - before;
  EXPECT_TRUE(read == data);
  if (kResidentMemoryMeans) EXPECT_LT(grown, fatKb / 4) << "the FAT is " << fatKb << " KB";

  std::string copy;
  ASSERT_TRUE(MtoolsRead(image, "/A Directory On A Big Volume/the data file.bin", copy));
  EXPECT_TRUE(copy == data);
  EXPECT_EQ(FsInfoFree(image, l), CountFreeClusters(image, l));
  ExpectClean();
}

TEST_F(FatVolumeTest, FileGrowsToFourGbLessOneByteAndNoFurther) {
  // 64 KB clusters: a file of 4 GB takes 65,536 of them. The file is made
  // by hand, its chain in the FAT and its entry in the root, and its data
  // stays a hole in the image.
  const std::string image = dir_ / "limit.img";
  ASSERT_TRUE(MakeVolume(image, 4400ull << 20, {"-F", "32", "-S", "512", "-s", "128"}));
  const ImageLayout l = LayoutOf(image);
  constexpr std::uint32_t kFirst = 3, kClusters = 65536;
  std::string chain;
  for (std::uint32_t c = kFirst; c < kFirst + kClusters; ++c)
    chain += LeBytes(c + 1 < kFirst + kClusters ? c + 1 : 0x0FFFFFFF, 4);
  for (std::uint32_t k = 0; k < l.fats; ++k) WriteAt(image, l.FatOffset(k) + kFirst * 4, chain);
  std::string entry = "BIG     BIN";
  entry += '\x20';
  entry += std::string(14, '\0');
  entry += LeBytes(kFirst, 2) + LeBytes(0xFFFFFFF0, 4);
  WriteAt(image, l.ClusterOffset(l.rootCluster), entry);
  WriteAt(image, std::uint64_t(l.fsInfo) * 512 + 488, LeBytes(0xFFFFFFFF, 4));

  MountFile(image);
  EXPECT_EQ(Vol().FreeSpace().maxFileBytes, 0xFFFFFFFFu);
  auto f = Vol().Open(P("BIG.BIN"), fat::OpenMode::ReadWrite);
  // A write that would pass the limit writes nothing.
  f->Seek(0xFFFFFFF8);
  const std::optional<fat::Error> e = ErrorOf([&] { f->Write("0123456789", 10); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, fat::kDiskFull);
  EXPECT_EQ(e->problem, fat::Problem::kFileTooLarge);
  EXPECT_EQ(fat::Describe(*e, "D:"),
            "The file D:\\BIG.BIN cannot grow that large: a file on a FAT disk holds at most 4294967295 bytes (4 GB "
            "less one byte). Nothing was written.");
  EXPECT_EQ(f->Size(), 0xFFFFFFF0u);
  // Up to the last byte it holds.
  f->Seek(0xFFFFFFF0);
  f->Write("the last fifteen", 15);
  EXPECT_EQ(f->Size(), 0xFFFFFFFFu);
  EXPECT_EQ(ProblemOf([&] { f->Write("!", 1); }), fat::Problem::kFileTooLarge);
  f->Seek(0xFFFFFFE0);
  char tail[64] = {};
  ASSERT_EQ(f->Read(tail, sizeof tail), 31u);
  EXPECT_EQ(std::string(tail, 31), std::string(16, '\0') + "the last fiftee");
  f->Close();
  EXPECT_EQ(Vol().Lookup(P("BIG.BIN"))->size, 0xFFFFFFFFu);
  // fsck.fat counts a chain of 4 GB in 32 bits (as 0 bytes) and so cannot
  // check this file; mtools lists it, and the FAT holds its chain and
  // nothing else.
  std::string listing;
  ASSERT_EQ(RunTool({"mdir", "-i", image, "::/BIG.BIN"}, &listing), 0);
  EXPECT_NE(listing.find("4294967295"), std::string::npos) << listing;
  EXPECT_TRUE(FatCopy(image, l, 0).substr(kFirst * 4, chain.size()) == chain);
  EXPECT_EQ(CountFreeClusters(image, l), l.clusters - 1 - kClusters);
  const std::uint32_t onDisk = FsInfoFree(image, l);
  if (onDisk != 0xFFFFFFFF) EXPECT_EQ(onDisk, CountFreeClusters(image, l));
}

}  // namespace
}  // namespace hvtest

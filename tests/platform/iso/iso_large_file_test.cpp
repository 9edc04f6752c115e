// A file of a large image is read from its own extent: reading one file,
// or the end of a large one, reads almost nothing else of the image.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "iso_fixture.h"

namespace {

constexpr std::int64_t kLarge = std::int64_t(300) << 20;

// Bytes this process has read through read() and its kin (/proc/self/io).
std::int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A sparse file of kLarge bytes with a mark at either end and one in the
// middle, so that a read from the wrong place shows.
void WriteLargeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kLarge), 0);
  for (std::int64_t at : {std::int64_t(0), kLarge / 2 + 12345, kLarge - 9})
    ASSERT_EQ(::pwrite(fd, "MARK@", 5, at), 5);
  ::close(fd);
}

TEST(IsoLargeFile, OneFileIsReadWithoutTheRestOfTheImage) {
  hvtest::TempDir t;
  t.MakeDir("src");
  WriteLargeFile(t / "src/big.bin");
  t.WriteFile("src/small.txt", "small file after a big one");
  const std::string image = t / "big.iso";
  ASSERT_TRUE(hvtest::MakeIso(t / "src", image, {"-J", "-R"}));
  ASSERT_GT(std::int64_t(std::filesystem::file_size(image)), kLarge);
  auto fs = dos::MakeCdromImageFileSystem('E', image);

  std::int64_t before = BytesRead();
  EXPECT_EQ(hvtest::ReadAll(*fs, {"small.txt"}), "small file after a big one");
  std::unique_ptr<dos::FileStream> big = fs->Open({"big.bin"}, dos::OpenMode::Read);
  EXPECT_EQ(big->Size(), kLarge);
  char mark[5];
  for (std::int64_t at : {kLarge / 2 + 12345, kLarge - 9}) {
    big->Seek(at);
    ASSERT_EQ(big->Read(mark, 5), 5u);
    EXPECT_EQ(std::string(mark, 5), "MARK@") << at;
  }
  // The descriptors, the directories and a buffer's worth around each read.
  EXPECT_LT(BytesRead() - before, std::int64_t(2) << 20);

  // The whole file, copied through the drive's stream, is the same bytes.
  big->Seek(0);
  std::unique_ptr<dos::FileStream> copy = dos::MakeCdromImageFileSystem('F', image)->Open({"big.bin"}, dos::OpenMode::Read);
  std::ifstream source(t / "src/big.bin", std::ios::binary);
  std::string want(1 << 20, '\0'), got(1 << 20, '\0');
  std::int64_t total = 0;
  for (std::size_t n; (n = copy->Read(got.data(), got.size())) > 0; total += std::int64_t(n)) {
    source.read(want.data(), std::streamsize(n));
    ASSERT_EQ(std::size_t(source.gcount()), n);
    ASSERT_EQ(got.compare(0, n, want, 0, n), 0) << "at " << total;
  }
  EXPECT_EQ(total, kLarge);
}

}  // namespace

#pragma once
// FAT16 and FAT32 volume images for tests: made by mkfs.fat (sparse, so a
// 32 GB volume costs only what is written), and read byte by byte from the
// FAT documentation (Microsoft's fatgen103), not from the volume's own
// code, so a check never shares a fault with what it checks. Nothing here
// reads a whole image: big ones are read where they are looked at.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fat/image_tools.h"

namespace hvtest {

// `n` bytes of a file at `offset` (fewer at its end).
inline std::string ReadAt(const std::string& path, std::uint64_t offset, std::size_t n) {
  std::string s(n, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? 0 : ::pread(fd, s.data(), n, off_t(offset));
  if (fd >= 0) ::close(fd);
  s.resize(got > 0 ? std::size_t(got) : 0);
  return s;
}

inline void WriteAt(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset));
  ::close(fd);
}

inline std::uint32_t LeAt(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
  return v;
}

inline std::string LeBytes(std::uint32_t v, int width) {
  std::string s;
  for (int i = 0; i < width; ++i) s += char(v >> (8 * i));
  return s;
}

// A sparse image of `bytes` bytes formatted by mkfs.fat with `options`
// ({"-F", "32", "-s", "8"}); false when mkfs.fat refused.
inline bool MakeVolume(const std::string& path, std::uint64_t bytes, const std::vector<std::string>& options) {
  std::filesystem::remove(path);
  { std::ofstream create(path); }
  std::filesystem::resize_file(path, bytes);
  std::vector<std::string> argv{"mkfs.fat", "--invariant"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(path);
  return RunTool(argv) == 0;
}

// Where a volume's parts lie, from its boot sector.
struct ImageLayout {
  std::uint32_t reserved = 0, fats = 0, fatSectors = 0, sectorsPerCluster = 0, rootSectors = 0;
  std::uint32_t totalSectors = 0, clusters = 0, rootCluster = 0, fsInfo = 0, backup = 0, extFlags = 0;
  int bits = 0;

  std::uint64_t FatOffset(std::uint32_t copy) const { return (reserved + std::uint64_t(copy) * fatSectors) * 512; }
  std::uint64_t DataOffset() const { return FatOffset(fats) + std::uint64_t(rootSectors) * 512; }
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return DataOffset() + std::uint64_t(cluster - 2) * sectorsPerCluster * 512;
  }
};

inline ImageLayout LayoutOf(const std::string& path) {
  const std::string b = ReadAt(path, 0, 512);
  ImageLayout l;
  l.sectorsPerCluster = std::uint8_t(b[13]);
  l.reserved = LeAt(b, 14, 2);
  l.fats = std::uint8_t(b[16]);
  l.rootSectors = (LeAt(b, 17, 2) * 32 + 511) / 512;
  l.totalSectors = LeAt(b, 19, 2) ? LeAt(b, 19, 2) : LeAt(b, 32, 4);
  l.fatSectors = LeAt(b, 22, 2) ? LeAt(b, 22, 2) : LeAt(b, 36, 4);
  l.clusters = (l.totalSectors - l.reserved - l.fats * l.fatSectors - l.rootSectors) / l.sectorsPerCluster;
  l.bits = l.clusters < 4085 ? 12 : l.clusters < 65525 ? 16 : 32;
  if (l.bits == 32) {
    l.extFlags = LeAt(b, 40, 2);
    l.rootCluster = LeAt(b, 44, 4);
    l.fsInfo = LeAt(b, 48, 2);
    l.backup = LeAt(b, 50, 2);
  }
  return l;
}

// One copy of the FAT, whole.
inline std::string FatCopy(const std::string& path, const ImageLayout& l, std::uint32_t copy) {
  return ReadAt(path, l.FatOffset(copy), std::size_t(l.fatSectors) * 512);
}

// A FAT16 or FAT32 entry as stored (FAT32: all 32 bits, the reserved top
// four included).
inline std::uint32_t RawFatEntry(const std::string& fat, const ImageLayout& l, std::uint32_t cluster) {
  return LeAt(fat, std::size_t(cluster) * (l.bits / 8), l.bits / 8);
}

inline std::uint32_t CountFreeClusters(const std::string& path, const ImageLayout& l) {
  const std::string fat = FatCopy(path, l, l.extFlags & 0x80 ? l.extFlags & 0x0F : 0);
  std::uint32_t n = 0;
  for (std::uint32_t c = 2; c < l.clusters + 2; ++c) n += (RawFatEntry(fat, l, c) & 0x0FFFFFFF) == 0;
  return n;
}

// The FSInfo sector's free count and next-free hint.
inline std::uint32_t FsInfoFree(const std::string& path, const ImageLayout& l) {
  return LeAt(ReadAt(path, std::uint64_t(l.fsInfo) * 512 + 488, 4), 0, 4);
}
inline std::uint32_t FsInfoNextFree(const std::string& path, const ImageLayout& l) {
  return LeAt(ReadAt(path, std::uint64_t(l.fsInfo) * 512 + 492, 4), 0, 4);
}

}  // namespace hvtest

#pragma once
// Directory entries written byte by byte, for images that the volume (and
// mtools) refuse to make: names that differ only in case, long names that
// spell no name, long-name entries whose short entry is gone. Written from
// the FAT documentation, not from the volume's own code, so a fixture
// never shares a fault with what it tests.
#include <cstdint>
#include <string>
#include <vector>

namespace hvtest {

// A raw 32-byte entry: an 11-byte name, attributes, first cluster, size.
inline std::string ShortEntry(const std::string& name11, std::uint8_t attr, std::uint16_t cluster,
                              std::uint32_t size = 0) {
  std::string e(32, '\0');
  std::string name = name11;
  name.resize(11, ' ');
  e.replace(0, 11, name);
  e[11] = char(attr);
  e[26] = char(cluster & 0xFF);
  e[27] = char(cluster >> 8);
  for (int i = 0; i < 4; ++i) e[28 + i] = char(size >> (8 * i));
  return e;
}

inline void PutEntry(std::string& image, std::size_t at, const std::string& name11, std::uint8_t attr,
                     std::uint16_t cluster, std::uint32_t size = 0) {
  image.replace(at, 32, ShortEntry(name11, attr, cluster, size));
}

// The checksum a long-name entry keeps of its short entry's 11 name bytes.
inline std::uint8_t ShortNameChecksum(const std::string& name11) {
  std::uint8_t sum = 0;
  for (unsigned char c : name11) sum = std::uint8_t(((sum & 1) << 7) + (sum >> 1) + c);
  return sum;
}

// The long-name entries of `name` (UTF-16 units, stored as given), in the
// order they lie on the disk: the last part first, marked 0x40.
inline std::vector<std::string> LongEntries(std::u16string name, std::uint8_t checksum) {
  const std::size_t count = (name.size() + 12) / 13;
  if (name.size() % 13) name += char16_t(0);
  while (name.size() % 13) name += char16_t(0xFFFF);
  static const int kUnitAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<std::string> entries;
  for (std::size_t k = count; k >= 1; --k) {
    std::string e(32, '\0');
    e[0] = char(k | (k == count ? 0x40 : 0));
    e[11] = 0x0F;
    e[13] = char(checksum);
    for (int i = 0; i < 13; ++i) {
      const char16_t u = name[(k - 1) * 13 + std::size_t(i)];
      e[std::size_t(kUnitAt[i])] = char(u & 0xFF);
      e[std::size_t(kUnitAt[i]) + 1] = char(u >> 8);
    }
    entries.push_back(e);
  }
  return entries;
}

// ASCII as UTF-16.
inline std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// `longName`'s entries, then `entry` (a 32-byte short entry) under the 8.3
// name `name11`, written from byte `at`; gives the byte after them.
inline std::size_t PutNamed(std::string& image, std::size_t at, const std::u16string& longName,
                            const std::string& name11, std::string entry) {
  for (const std::string& e : LongEntries(longName, ShortNameChecksum(name11))) {
    image.replace(at, 32, e);
    at += 32;
  }
  entry.replace(0, 11, name11);
  entry[12] = 0;  // no lower-case flags
  image.replace(at, 32, entry);
  return at + 32;
}

}  // namespace hvtest

#pragma once
#include <array>
#include <cstdint>
#include <map>

namespace fat {

// Single sectors a mounted volume read (its directories, above all), kept
// so that scanning a directory again costs no transfer. It holds at most
// `capacity` sectors and forgets them all when it would hold more (a
// directory scan refills it in a few transfers). The volume writes
// through it: every write is passed to Update, so what it holds is what
// the device holds while the device reports no other change.
class SectorCache {
 public:
  using Sector = std::array<std::uint8_t, 512>;
  explicit SectorCache(std::size_t capacity) : capacity_(capacity) {}

  const Sector* Find(std::uint32_t lba) const {
    const auto it = sectors_.find(lba);
    return it == sectors_.end() ? nullptr : &it->second;
  }
  void Put(std::uint32_t lba, const std::uint8_t* data);
  // Sectors [lba, lba + count) were written with `data`: those held take it.
  void Update(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data);

 private:
  std::size_t capacity_;
  std::map<std::uint32_t, Sector> sectors_;
};

}  // namespace fat

#pragma once
#include <cstdint>

namespace fat {

// Little-endian fields of on-disk records. They are byte arrays, so records
// built from them have no padding and any alignment, and reading or writing
// them never depends on the host's byte order.
struct Le16 {
  std::uint8_t b[2];
  constexpr std::uint16_t get() const { return std::uint16_t(b[0] | b[1] << 8); }
  constexpr void set(std::uint16_t v) {
    b[0] = std::uint8_t(v);
    b[1] = std::uint8_t(v >> 8);
  }
};

struct Le32 {
  std::uint8_t b[4];
  constexpr std::uint32_t get() const {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  }
  constexpr void set(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
  }
};

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

}  // namespace fat

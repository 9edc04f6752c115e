#pragma once
// The boot program a formatted disk carries at offset 36h of its boot
// sector: 16-bit x86 machine code assembled from boot_program.asm (which
// says what it does), followed by zeros up to the signature.
#include <array>
#include <cstdint>

inline constexpr std::size_t kBootProgramOffset = 0x36;
inline constexpr std::size_t kBootProgramSize = 456;  // 36h .. 1FDh

extern const std::array<std::uint8_t, kBootProgramSize> kBootProgram;

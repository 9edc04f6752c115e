#pragma once
#include <cstdint>

namespace win {

// The 16-bit platform's handle and message parameter types. Handles are
// 16-bit values; 0 is never a valid handle.
using HWND = std::uint16_t;
using UINT = std::uint16_t;
using WPARAM = std::uint16_t;
using LPARAM = std::uint32_t;
using LRESULT = std::int32_t;
using ATOM = std::uint16_t;
using HGLOBAL = std::uint16_t;

constexpr LPARAM MAKELPARAM(std::uint16_t low, std::uint16_t high) { return LPARAM(low) | LPARAM(high) << 16; }
constexpr std::uint16_t LOWORD(LPARAM value) { return std::uint16_t(value & 0xFFFF); }
constexpr std::uint16_t HIWORD(LPARAM value) { return std::uint16_t(value >> 16); }

}  // namespace win

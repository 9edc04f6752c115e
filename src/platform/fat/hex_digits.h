#pragma once
#include <string>

// Hexadecimal digits of the escapes names and texts are shown and stored
// with (%XX, |XX, \xNN). Here, in the lowest layer that writes them, so
// every layer above uses the same digits.
namespace fat {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Appends byte c as two upper-case hexadecimal digits.
inline void AppendHexByte(std::string& out, unsigned char c) {
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace fat

#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The settings file's one record layout: 526 bytes, integers 16-bit two's
// complement least significant byte first on every host, strings a length
// byte and up to 255 characters.

// A 16-bit little-endian integer field.
struct Le16 {
  std::uint8_t bytes[2];
  operator std::int16_t() const { return std::int16_t(bytes[0] | bytes[1] << 8); }
  Le16& operator=(int v) {
    bytes[0] = std::uint8_t(v & 0xFF);
    bytes[1] = std::uint8_t((v >> 8) & 0xFF);
    return *this;
  }
};

// A string field: one length byte, then up to 255 characters. Assigning a
// longer text stores its first 255 characters.
struct ShortString {
  std::uint8_t length;
  char chars[255];
  std::string str() const { return std::string(chars, length); }
  operator std::string() const { return str(); }
  ShortString& operator=(std::string_view s);
};

struct TIniRec {
  std::uint8_t Unused;  // 0: never given a value by a writer; readers ignore it
  Le16 Int1;            // 1
  Le16 Int2;            // 3
  Le16 Int3;            // 5
  Le16 Int4;            // 7
  Le16 Int5;            // 9
  ShortString Str1;     // 11
  ShortString Str2;     // 267
  Le16 Int6;            // 523
  std::uint8_t Byte6;   // 525

  // The same bytes as a text chunk: offsets 1 to 522 hold up to 522
  // characters, offset 523 a 0 byte; the text ends at the first 0 byte.
  static constexpr std::size_t kChunkChars = 522;
  std::string ChunkText() const;
  // Stores the first kChunkChars characters of text as the chunk.
  void SetChunk(std::string_view text);

  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(this); }
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
};

static_assert(sizeof(TIniRec) == 526, "a settings record is 526 bytes");
static_assert(offsetof(TIniRec, Int1) == 1 && offsetof(TIniRec, Int5) == 9);
static_assert(offsetof(TIniRec, Str1) == 11 && offsetof(TIniRec, Str2) == 267);
static_assert(offsetof(TIniRec, Int6) == 523 && offsetof(TIniRec, Byte6) == 525);

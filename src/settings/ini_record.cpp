/*
 * Moves text in and out of a record's raw bytes, cutting what is too long and zeroing the rest, so
 * nothing from the buffer's previous use remains there.
 */
#include "settings/ini_record.h"

#include <algorithm>
#include <cstring>

ShortString& ShortString::operator=(std::string_view s) {
  length = std::uint8_t(std::min<std::size_t>(s.size(), sizeof chars));
  if (length) std::memcpy(chars, s.data(), length);
  std::memset(chars + length, 0, sizeof chars - length);
  return *this;
}

std::string TIniRec::ChunkText() const {
  const char* text = reinterpret_cast<const char*>(Bytes() + 1);
  // The bound keeps a chunk without any 0 byte within its 522 characters.
  return std::string(text, strnlen(text, kChunkChars));
}

void TIniRec::SetChunk(std::string_view text) {
  const std::size_t n = std::min(text.size(), kChunkChars);
  if (n) std::memcpy(Bytes() + 1, text.data(), n);
  std::memset(Bytes() + 1 + n, 0, kChunkChars - n);
  Bytes()[523] = 0;
}

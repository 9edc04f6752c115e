#include "search/text_finder.h"

#include <cstring>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"

TTextPattern::TTextPattern(std::string_view text, bool ignoreCase) : needle_(text), ignoreCase_(ignoreCase) {
  for (int c = 0; c < 256; ++c) fold_[c] = (ignoreCase && c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : (unsigned char)c;
  for (char& c : needle_) c = char(fold_[(unsigned char)c]);
  const std::size_t m = needle_.size();
  shift_.fill(m);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    const unsigned char c = (unsigned char)needle_[i];
    shift_[c] = m - 1 - i;
    // Both cases of a letter skip alike, as they compare alike.
    if (ignoreCase && c >= 'A' && c <= 'Z') shift_[c - 'A' + 'a'] = m - 1 - i;
  }
}

bool TTextPattern::FoundIn(const unsigned char* data, std::size_t n) const {
  const std::size_t m = needle_.size();
  if (m == 0 || n < m) return false;
  if (!ignoreCase_) return ::memmem(data, n, needle_.data(), m) != nullptr;
  // Boyer-Moore-Horspool, comparing folded bytes from the pattern's end.
  const auto* p = reinterpret_cast<const unsigned char*>(needle_.data());
  const unsigned char last = p[m - 1];
  std::size_t pos = 0;
  while (pos + m <= n) {
    const unsigned char c = data[pos + m - 1];
    if (fold_[c] == last) {
      std::size_t i = m - 1;
      while (i > 0 && fold_[data[pos + i - 1]] == p[i - 1]) --i;
      if (i == 0) return true;
    }
    pos += shift_[c];
  }
  return false;
}

TScanOutcome ScanStream(dos::FileStream& file, const TTextPattern& pattern, std::vector<unsigned char>& buffer,
                        const std::function<bool()>& between) {
  const std::size_t keep = pattern.Length() - 1;
  if (buffer.size() < kSearchBlock + keep) buffer.resize(kSearchBlock + keep);
  std::size_t carried = 0;  // bytes of the previous block kept in front
  try {
    for (;;) {
      const std::size_t got = file.Read(buffer.data() + carried, kSearchBlock);
      const std::size_t have = carried + got;
      if (pattern.FoundIn(buffer.data(), have)) return TScanOutcome::Found;
      if (got < kSearchBlock) return TScanOutcome::NotFound;
      carried = have < keep ? have : keep;
      std::memmove(buffer.data(), buffer.data() + have - carried, carried);
      if (between && !between()) return TScanOutcome::Stopped;
    }
  } catch (const dos::EInOutError&) {
    return TScanOutcome::Unreadable;
  }
}

#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "search/literal_kernel.h"

namespace dos {
class FileStream;
}

// The text a search looks for inside files. Without regard to case only
// the letters A to Z and a to z fold; every other byte (accented letters,
// the bytes of UTF-8 sequences, zero bytes) must match exactly.
class TTextPattern {
 public:
  TTextPattern(std::string_view text, bool ignoreCase) : kernel_(text, ignoreCase) {}

  bool Empty() const { return kernel_.Empty(); }
  std::size_t Length() const { return kernel_.Length(); }
  // Whether the text occurs in the n bytes at data.
  bool FoundIn(const unsigned char* data, std::size_t n) const {
    return kernel_.Find(data, n) != LiteralKernel::npos;
  }

 private:
  LiteralKernel kernel_;
};

enum class TScanOutcome { NotFound, Found, Unreadable, Stopped };

// Bytes read at a time: large blocks, each searched with the last
// (text length - 1) bytes of the block before it in front, so a match
// across the seam between two blocks is found.
inline constexpr std::size_t kSearchBlock = 256 * 1024;

// Reads the file from its current position to its end (a short read ends
// it) and looks for the pattern in every byte. Between two blocks
// `between` is asked whether to go on; false stops the reading (Stopped).
// A read that fails gives Unreadable. `buffer` is the caller's, reused
// from file to file; the blocks are read into it at a page boundary, with
// the carried bytes in front (see ScanStream).
TScanOutcome ScanStream(dos::FileStream& file, const TTextPattern& pattern, std::vector<unsigned char>& buffer,
                        const std::function<bool()>& between);

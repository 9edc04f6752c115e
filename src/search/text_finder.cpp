#include "search/text_finder.h"

#include <cstdint>
#include <cstring>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"

namespace {

constexpr std::size_t kPage = 4096;

// The kernel copies a read into the buffer with one long string move, and
// on common processors that move runs several times slower when its
// destination sits just above the source's place within a page (the page
// cache's pages are aligned). Reads therefore land on a page boundary.
unsigned char* PageAligned(unsigned char* p) {
  return reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1));
}

}  // namespace

TScanOutcome ScanStream(dos::FileStream& file, const TTextPattern& pattern, std::vector<unsigned char>& buffer,
                        const std::function<bool()>& between) {
  const std::size_t keep = pattern.Length() - 1;
  // Room for the carried bytes, the block, and the slack that aligning takes.
  const std::size_t room = keep + kPage + kSearchBlock;
  if (buffer.size() < room) buffer.resize(room);
  unsigned char* const block = PageAligned(buffer.data() + keep);
  std::size_t carried = 0;  // bytes of the previous block kept in front of this one
  try {
    for (;;) {
      const std::size_t got = file.Read(block, kSearchBlock);
      const std::size_t have = carried + got;
      if (pattern.FoundIn(block - carried, have)) return TScanOutcome::Found;
      if (got < kSearchBlock) return TScanOutcome::NotFound;
      const std::size_t next = have < keep ? have : keep;
      std::memmove(block - next, block - carried + have - next, next);
      carried = next;
      if (between && !between()) return TScanOutcome::Stopped;
    }
  } catch (const dos::EInOutError&) {
    return TScanOutcome::Unreadable;
  }
}

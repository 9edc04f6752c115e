/*
 * Blocks live in one map keyed by handle; Alloc adds an entry, Free erases it, and the other calls
 * look it up, giving null, false or 0 for an unknown handle.
 */
#include "platform/win/global_heap.h"

#include <new>

namespace win {

HGLOBAL GlobalHeap::Alloc(unsigned flags, std::size_t size) {
  // A 16-bit handle has 65535 nonzero values, so with fewer than 0xFFFE in use the search below
  // must reach a free one.
  if (size == 0 || blocks_.size() >= 0xFFFE) return 0;
  // Handles are not reused at once, so a stale handle in a late message does
  // not name a new block.
  while (next_ == 0 || blocks_.count(next_)) ++next_;
  const HGLOBAL handle = next_++;
  Block b;
  b.bytes.reset(new (std::nothrow) char[size]());
  if (!b.bytes) return 0;
  b.size = size;
  b.flags = flags;
  blocks_.emplace(handle, std::move(b));
  return handle;
}

char* GlobalHeap::Lock(HGLOBAL block) {
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) return nullptr;
  ++it->second.locks;
  return it->second.bytes.get();
}

bool GlobalHeap::Unlock(HGLOBAL block) {
  const auto it = blocks_.find(block);
  if (it == blocks_.end() || it->second.locks == 0) return false;
  --it->second.locks;
  return true;
}

// The lock count is not consulted: pointers from Lock end here, however many locks remain.
HGLOBAL GlobalHeap::Free(HGLOBAL block) { return blocks_.erase(block) ? 0 : block; }

std::size_t GlobalHeap::Size(HGLOBAL block) const {
  const auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.size;
}

unsigned GlobalHeap::Flags(HGLOBAL block) const {
  const auto it = blocks_.find(block);
  return it == blocks_.end() ? 0 : it->second.flags;
}

}  // namespace win

#pragma once
#include <cstddef>
#include <map>
#include <memory>

#include "platform/win/win_types.h"

namespace win {

// GlobalAlloc's flags the programs use.
enum : unsigned {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GMEM_DDESHARE = 0x2000,  // the block may be handed to another program by DDE
};

// The global heap: memory blocks named by 16-bit handles, so that one
// window can hand a block to another in a message. A block keeps the size
// it was allocated with; its bytes stay where they are while it lives, so
// a locked pointer is valid until the block is freed.
class GlobalHeap {
 public:
  // A new block of `size` bytes (zeroed); 0 when size is 0 or memory runs out.
  HGLOBAL Alloc(unsigned flags, std::size_t size);
  // The block's bytes, counting one more lock; nullptr for an unknown handle.
  char* Lock(HGLOBAL block);
  // Counts one lock less; false when the block was not locked.
  bool Unlock(HGLOBAL block);
  // Frees the block; returns 0 on success and the handle when it names no
  // block (the platform's convention).
  HGLOBAL Free(HGLOBAL block);
  // The block's size in bytes; 0 for an unknown handle.
  std::size_t Size(HGLOBAL block) const;
  unsigned Flags(HGLOBAL block) const;
  // How many blocks are allocated now.
  std::size_t Count() const { return blocks_.size(); }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    unsigned flags = 0;
    int locks = 0;
  };
  std::map<HGLOBAL, Block> blocks_;
  HGLOBAL next_ = 1;
};

}  // namespace win

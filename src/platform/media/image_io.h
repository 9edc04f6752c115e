#pragma once
#include <cstddef>
#include <cstdint>

namespace media {

// Moves exactly `n` bytes at `offset` of an open file or device, retrying
// short transfers and interruptions. False on an error or at the end of
// the file (then the part already moved is unspecified).
bool ReadFully(int fd, std::uint64_t offset, void* out, std::size_t n);
bool WriteFully(int fd, std::uint64_t offset, const void* in, std::size_t n);

}  // namespace media

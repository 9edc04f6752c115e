#pragma once
// Replacing a disk image file as a whole: a scratch file made beside it
// takes its name only when it is complete, so the image file is never seen
// half written.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace bios {

// What the scratch file of a replacement starts with.
enum class ReplaceSeed {
  kCopyOfDisk,  // the image as it is (a copy that may not write every sector)
  kEmpty,       // nothing (a format, which writes every track it keeps)
};

// How a unit writes a disk it replaces.
enum class ReplaceMode {
  kNone,
  kScratch,  // into a scratch file, renamed over the image at the commit
  kInPlace,  // into the image, its boot sector invalid until the commit
};

// Whether the image file (its status `st`) may be replaced by renaming
// another file over it without changing what it is to others: a regular
// file with no other hard link, owned by this user (or the user is root,
// who gives the new file the old owner).
bool ReplaceableByRename(const struct stat& st);

// A scratch image beside an image file.
struct ScratchImage {
  std::string path;
  int fd = -1;
};

// Makes the scratch file beside the image at `imagePath` (its real path,
// links resolved): created exclusively, named "<image name>.incomplete-XXXXXX",
// with the image's mode (and owner, for root), holding a copy of the image
// read from `imageFd` or nothing. Returns 0 or the errno of the failure;
// a failure leaves no file behind.
int CreateScratchImage(const std::string& imagePath, int imageFd, const struct stat& st, ReplaceSeed seed,
                       ScratchImage& out);

// Puts the complete scratch file in the image's place: flushed to the
// disk, then renamed over the image. Returns 0 or the
// errno of the failure (the scratch file and the image are then as they
// were). `imageFd` is an open descriptor of the image being replaced.
int PutScratchInPlace(ScratchImage& scratch, const std::string& imagePath, int imageFd);

// Closes and removes the scratch file.
void DiscardScratch(ScratchImage& scratch);

// pread and pwrite of exactly `n` bytes at `at` (interrupted calls
// resumed); false, with errno set, on a failure or the end of the file.
bool PreadAll(int fd, std::uint8_t* out, std::size_t n, off_t at);
bool PwriteAll(int fd, const std::uint8_t* in, std::size_t n, off_t at);

}  // namespace bios

/*
 * Picks a drive type by file size alone, with 4 for a missing file or unknown size.
 */
#include "image_drive_type.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/bios/floppy_formats.h"

namespace hvtool {

int DefaultDriveType(const std::string& image) {
  struct stat st {};
  if (::stat(image.c_str(), &st) != 0) return 4;
  const bios::FloppyFormat* f = bios::FormatOfSize(std::uint64_t(st.st_size));
  if (!f) return 4;
  // A nativeType of 0 yields 1.
  return f->nativeType ? f->nativeType : 1;
}

}  // namespace hvtool

#pragma once
#include <cstdint>

#include "platform/fat/dir_entry.h"

namespace dos {

// DOS file attribute bits, as directory search and int 21h 43h report them:
// the bits of a FAT directory entry, declared there.
enum : std::uint8_t {
  faReadOnly = fat::kAttrReadOnly,
  faHidden = fat::kAttrHidden,
  faSysFile = fat::kAttrSystem,
  faVolumeID = fat::kAttrVolumeLabel,
  faDirectory = fat::kAttrDirectory,
  faArchive = fat::kAttrArchive,
  faAnyFile = faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive,
};

}  // namespace dos

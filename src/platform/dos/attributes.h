#pragma once
#include <cstdint>

namespace dos {

// DOS file attribute bits, as directory search and int 21h 43h report them.
enum : std::uint8_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

}  // namespace dos

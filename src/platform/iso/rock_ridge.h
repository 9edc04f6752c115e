#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace iso {

// What the System Use Sharing Protocol (SUSP 1.12) entries of one
// directory record say, as the Rock Ridge Interchange Protocol (RRIP 1.12)
// defines them. Every entry's length is checked against the area that
// holds it, so a damaged area ends the reading where it stops being sound.
struct SystemUse {
  bool sharing = false;          // SP: the protocol is in use (on the root's "." record)
  std::uint8_t skip = 0;         // SP: bytes to skip at the start of every other area
  bool rockRidge = false;        // an RRIP entry was seen (ER, NM, PX, TF, SL, CL, PL, RE)
  std::optional<std::string> name;        // NM: the POSIX name (nothing when none)
  std::optional<std::uint32_t> mode;      // PX: st_mode
  std::int64_t mtimeNs = 0;               // TF: modification time, 0 when none
  std::optional<std::string> linkTarget;  // SL: a symbolic link's text
  std::optional<std::uint32_t> childLink; // CL: where a relocated directory really is
  bool relocated = false;                 // RE: this is the relocated directory itself
  bool compressed = false;                // ZF: the data is zisofs-compressed
  std::string problem;                    // what was wrong, empty when sound
};

// Reads a continuation area (CE): length bytes at offset in block; raises
// iso::Error when they lie outside the image.
using ContinuationReader = std::function<std::string(std::uint32_t block, std::uint32_t offset, std::uint32_t length)>;

// The entries of a system use area, skip bytes in (SP's count; 0 for the
// root's "." record), following continuation areas through readArea.
SystemUse ReadSystemUse(const std::string& area, std::size_t skip, const ContinuationReader& readArea);

}  // namespace iso

#include "platform/iso/rock_ridge.h"

#include "platform/iso/iso_error.h"
#include "platform/iso/iso_image.h"

namespace iso {

namespace {

// SUSP 4.1: an entry is a two-letter signature, its length (header
// included) and a version byte, then its data.
constexpr std::size_t kHeader = 4;
// Continuation areas one record may chain, and the bytes they may add up
// to: far more than any writer uses, few enough that a chain built to go
// round in circles ends at once.
constexpr int kMostContinuations = 32;
constexpr std::size_t kMostSystemUseBytes = 64 * 1024;
constexpr std::size_t kLongestName = 4096;

std::uint32_t Both32(const std::string& e, std::size_t at) {
  // ISO 9660 both-byte-order field (7.3.3): the little-endian half counts.
  return std::uint32_t(std::uint8_t(e[at])) | std::uint32_t(std::uint8_t(e[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(e[at + 2])) << 16 | std::uint32_t(std::uint8_t(e[at + 3])) << 24;
}

// RRIP 4.1.3: components of flags, length and text; "." "..", and the
// root by flag; a component continues in the next when bit 0 is set.
void AppendLinkComponents(const std::string& e, SystemUse& su, bool& componentOpen) {
  std::string& target = su.linkTarget ? *su.linkTarget : su.linkTarget.emplace();
  for (std::size_t at = 5; at + 2 <= e.size();) {
    const std::uint8_t flags = std::uint8_t(e[at]);
    const std::size_t length = std::uint8_t(e[at + 1]);
    if (at + 2 + length > e.size()) {
      su.problem = "a symbolic link's text runs past its entry";
      return;
    }
    if (!componentOpen && !target.empty() && target.back() != '/') target += '/';
    if (flags & 0x08)
      target = "/";
    else if (flags & 0x04)
      target += "..";
    else if (flags & 0x02)
      target += ".";
    else
      target.append(e, at + 2, length);
    componentOpen = (flags & 0x01) != 0;
    at += 2 + length;
  }
}

void Interpret(const std::string& e, SystemUse& su, bool& nameOpen, bool& linkOpen) {
  const std::string sig = e.substr(0, 2);
  if (sig == "SP" && e.size() >= 7 && std::uint8_t(e[4]) == 0xBE && std::uint8_t(e[5]) == 0xEF) {
    su.sharing = true;
    su.skip = std::uint8_t(e[6]);
  } else if (sig == "ER") {
    su.rockRidge = true;
  } else if (sig == "NM" && e.size() >= 5) {
    su.rockRidge = true;
    const std::uint8_t flags = std::uint8_t(e[4]);
    if (flags & 0x06) return;  // names "." or "..": the records' own are kept
    std::string& name = su.name ? *su.name : su.name.emplace();
    if (!nameOpen) name.clear();
    if (name.size() + e.size() - 5 > kLongestName) {
      su.problem = "a Rock Ridge name is longer than " + std::to_string(kLongestName) + " bytes";
      su.name.reset();
      return;
    }
    name.append(e, 5, std::string::npos);
    nameOpen = (flags & 0x01) != 0;
  } else if (sig == "PX" && e.size() >= 12) {
    su.rockRidge = true;
    su.mode = Both32(e, 4);
  } else if (sig == "TF" && e.size() >= 5) {
    su.rockRidge = true;
    // Times in flag order: creation, modification, access, ...; seven
    // bytes each, or seventeen in the long form (bit 7).
    const std::uint8_t flags = std::uint8_t(e[4]);
    const std::size_t width = (flags & 0x80) ? 17 : 7;
    std::size_t at = 5;
    for (int bit = 0; bit < 7; ++bit) {
      if (!(flags & (1 << bit))) continue;
      if (at + width > e.size()) break;
      if (bit == 1) {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(e.data() + at);
        su.mtimeNs = width == 17 ? LongFormTime(raw) : RecordingTime(raw);
      }
      at += width;
    }
  } else if (sig == "SL" && e.size() >= 5) {
    su.rockRidge = true;
    // A long link is spread over several SL entries: their components join.
    AppendLinkComponents(e, su, linkOpen);
  } else if (sig == "CL" && e.size() >= 12) {
    su.rockRidge = true;
    su.childLink = Both32(e, 4);
  } else if (sig == "PL" || sig == "RR") {
    su.rockRidge = true;
  } else if (sig == "RE") {
    su.rockRidge = true;
    su.relocated = true;
  } else if (sig == "ZF") {
    su.compressed = true;
  }
}

}  // namespace

SystemUse ReadSystemUse(const std::string& first, std::size_t skip, const ContinuationReader& readArea) {
  SystemUse su;
  bool nameOpen = false, linkOpen = false;
  std::string area = first.size() > skip ? first.substr(skip) : std::string();
  std::size_t total = area.size();
  for (int continuation = 0;; ++continuation) {
    std::optional<std::uint32_t> ceBlock, ceOffset, ceLength;
    std::size_t at = 0;
    while (at + kHeader <= area.size()) {
      const std::size_t length = std::uint8_t(area[at + 2]);
      if (length < kHeader || at + length > area.size()) {
        // Padding may follow the last entry (a zero byte or two); anything
        // else is an entry that does not fit.
        if (area[at] != '\0') su.problem = "a system use entry runs past its area";
        break;
      }
      const std::string e = area.substr(at, length);
      at += length;
      if (e.compare(0, 2, "ST") == 0) break;  // SUSP 5.4: the terminator
      if (e.compare(0, 2, "CE") == 0 && e.size() >= 28) {
        ceBlock = Both32(e, 4);
        ceOffset = Both32(e, 12);
        ceLength = Both32(e, 20);
        continue;
      }
      Interpret(e, su, nameOpen, linkOpen);
    }
    if (!ceBlock) break;
    if (continuation == kMostContinuations || *ceLength > kMostSystemUseBytes - std::min(total, kMostSystemUseBytes) ||
        *ceOffset >= kBlockSize) {
      su.problem = "the system use areas of an entry go on without end";
      break;
    }
    try {
      area = readArea(*ceBlock, *ceOffset, *ceLength);
    } catch (const Error& e) {
      su.problem = std::string("a continuation area: ") + e.what();
      break;
    }
    total += area.size();
  }
  return su;
}

}  // namespace iso

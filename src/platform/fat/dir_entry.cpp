/*
 * Converts between names as typed and the 11 space-padded bytes a directory entry stores, and
 * packs host times into DOS date and time words. Typed names go through LookupName, which
 * NewEntryName narrows with a smaller character set and a device check; stored names come back
 * through DecodeName, on which ShownName builds. Labels take their own way: LabelName stores a
 * text only when LabelProblem finds nothing against it. The functions keep no state between calls.
 */
#include "platform/fat/dir_entry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/fat/fat_error.h"
#include "platform/fat/hex_digits.h"

namespace fat {

namespace {

// The bytes a stored 8.3 name may hold (Microsoft's FAT documentation): not
// control characters, nor " * + , . / : ; < = > ? [ \ ] |.
bool IsShortNameChar(unsigned char c) {
  if (c < 0x20) return false;
  switch (c) {
    case '"': case '*': case '+': case ',': case '.': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']': case '|': return false;
    default: return true;
  }
}

// DOS's characters for file names besides letters, digits and bytes 0x80 up.
bool IsDosNameChar(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's terminating zero, so a zero byte has to be ruled out
  // separately.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

constexpr std::size_t kLabelBytes = 11;

// A byte a label may hold as typed: a blank or an ASCII name character.
bool IsLabelByte(unsigned char c) { return c == ' ' || (c < 0x80 && IsDosNameChar(c)); }

// The length of the UTF-8 character that starts at `at`; 0 when the bytes
// there are none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const unsigned char lead = text[at];
  // The lead byte gives the length; C0, C1 and F5 up begin no UTF-8 character, nor does a
  // continuation byte.
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (n == 0 || at + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return n;
}

// A refused character as a message shows it: itself when printable, a
// control character in caret notation (^J), a stray byte as \xNN.
std::string ShownLabelChar(std::string_view text, std::size_t at, std::size_t& length) {
  const unsigned char c = text[at];
  length = 1;
  // Flipping bit 6 gives the caret letter: 0A becomes 4A, shown as ^J, and 7F becomes 3F, shown as
  // ^?.
  if (c < 0x20 || c == 0x7F) return {'^', char(c ^ 0x40)};
  if (c < 0x80) return std::string(1, char(c));
  if ((length = Utf8Length(text, at)) != 0) return std::string(text.substr(at, length));
  // Utf8Length left 0 here; the loop in LabelProblem steps by this length and would never end on
  // 0.
  length = 1;
  return {'\\', 'x', kHexDigits[c >> 4], kHexDigits[c & 15]};
}

}  // namespace

std::string LabelProblem(std::string_view label) {
  const std::string_view stored = label.substr(0, kLabelBytes);
  if (IsBlankLabel(stored)) return {};
  std::vector<std::string> refused;
  for (std::size_t i = 0, length = 1; i < stored.size(); i += length) {
    length = 1;
    if (IsLabelByte(static_cast<unsigned char>(stored[i]))) continue;
    // A character begun within the 11 bytes is named whole.
    const std::string shown = ShownLabelChar(label, i, length);
    // Each refused character is named once, in the order of first appearance.
    if (std::find(refused.begin(), refused.end(), shown) == refused.end()) refused.push_back(shown);
  }
  std::string problem;
  if (!refused.empty()) {
    problem = "A volume label cannot hold these characters:";
    for (const std::string& c : refused) problem += " " + c;
  }
  if (stored.front() == ' ') problem += std::string(problem.empty() ? "" : "\r") + "A volume label cannot begin with a blank.";
  return problem;
}

bool IsBlankLabel(std::string_view label) {
  return label.substr(0, kLabelBytes).find_first_not_of(' ') == std::string_view::npos;
}

std::string DecodeName(const std::uint8_t (&raw)[11], std::uint8_t ntFlags) {
  std::string base(reinterpret_cast<const char*>(raw), 8), ext(reinterpret_cast<const char*>(raw) + 8, 3);
  // Undoes the escape LookupName applies: a stored 05 in the first byte stands for E5, which on
  // disk would mark the entry deleted.
  if (!base.empty() && std::uint8_t(base[0]) == kEntryE5Escape) base[0] = char(kEntryDeleted);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  const auto lower = [](std::string& s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  };
  if (ntFlags & kNtLowerBase) lower(base);
  if (ntFlags & kNtLowerExtension) lower(ext);
  return ext.empty() ? base : base + "." + ext;
}

std::optional<ShortName> LookupName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (unsigned char c : name)
    if (c != '.' && !IsShortNameChar(c)) return std::nullopt;
  // Splits at the first dot, so "A.B.C" leaves "B.C" as extension and is refused, while "README."
  // has an empty extension and gives the same bytes as "README".
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // Never cut: a name longer than 8.3 is not the 8.3 name it starts with.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos)
    return std::nullopt;
  ShortName out;
  out.fill(' ');
  for (std::size_t i = 0; i < base.size(); ++i) out[i] = std::uint8_t(UpperAscii(base[i]));
  for (std::size_t i = 0; i < ext.size(); ++i) out[8 + i] = std::uint8_t(UpperAscii(ext[i]));
  if (out[0] == kEntryDeleted) out[0] = kEntryE5Escape;
  return out;
}

std::optional<ShortName> NewEntryName(std::string_view name, int& error) {
  // Set ahead of the checks so that each early return below carries it; only a device name
  // replaces it, and success clears it to 0.
  error = kPathNotFound;
  for (unsigned char c : name)
    if (c != '.' && !IsDosNameChar(c)) return std::nullopt;
  // LookupName would accept a trailing dot and drop it, creating an entry under another name than
  // the one given.
  if (!name.empty() && name.back() == '.') return std::nullopt;
  std::optional<ShortName> n = LookupName(name);
  if (!n) return std::nullopt;
  if (IsDeviceName(*n)) {
    error = kAccessDenied;
    return std::nullopt;
  }
  error = 0;
  return n;
}

// Only the 8 base bytes are compared, so CON.TXT counts as a device as well. The comparison is
// case-sensitive and relies on the upper case LookupName produces.
bool IsDeviceName(const ShortName& n) {
  static const char* const kDevices[] = {"CON", "AUX", "PRN", "NUL", "COM1", "COM2", "COM3",
                                         "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  std::string base(reinterpret_cast<const char*>(n.data()), 8);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* d : kDevices)
    if (base == d) return true;
  return false;
}

bool IsValidStoredName(const std::uint8_t (&raw)[11]) {
  // A name starts with a character; blanks only pad.
  if (raw[0] == ' ') return false;
  for (std::size_t i = 0; i < 11; ++i) {
    const unsigned char c = raw[i];
    // 05 is a control character anywhere else, but in the first byte it is the escape for E5.
    if (i == 0 && c == kEntryE5Escape) continue;
    if (c != ' ' && !IsShortNameChar(c)) return false;
  }
  return true;
}

std::string ShownName(const std::uint8_t (&raw)[11]) {
  std::string shown;
  for (unsigned char c : DecodeName(raw)) {
    // The percent sign is itself written as %25, so a % in the result always starts an escaped
    // byte.
    if (c == '.' || (c != '%' && IsShortNameChar(c) && c < 0x7F)) {
      shown += char(c);
    } else {
      shown += '%';
      AppendHexByte(shown, c);
    }
  }
  return shown;
}

std::optional<ShortName> LabelName(std::string_view label) {
  if (!LabelProblem(label).empty()) return std::nullopt;
  ShortName out;
  out.fill(' ');
  for (std::size_t i = 0; i < label.size() && i < out.size(); ++i) out[i] = static_cast<unsigned char>(label[i]);
  return out;
}

bool SameShortName(const std::uint8_t (&raw)[11], const ShortName& name) {
  // Both sides are in stored form, so an escaped first byte compares equal without being decoded.
  for (std::size_t i = 0; i < 11; ++i)
    if (UpperAscii(char(raw[i])) != UpperAscii(char(name[i]))) return false;
  return true;
}

std::uint8_t LongNameChecksum(const std::uint8_t (&raw)[11]) {
  std::uint8_t sum = 0;
  // Rotates the sum right by one bit, then adds the next byte modulo 256: from 41, the rotation
  // gives A0, and adding 42 gives E2. The bytes go in as stored, with padding and the 05 escape.
  for (std::uint8_t c : raw) sum = std::uint8_t(((sum & 1) << 7) + (sum >> 1) + c);
  return sum;
}

DosStamp StampOf(std::time_t t) {
  std::tm tm{};
  // A time that cannot be converted gets the earliest date too. Month and day count from 1, so
  // that date is 33, not 0.
  if (!localtime_r(&t, &tm) || tm.tm_year + 1900 < 1980) return {std::uint16_t(1 << 5 | 1), 0};
  // The year has 7 bits, which end at 1980 + 127 = 2107; later times are held at the last stamp,
  // 2107-12-31 23:59:58, instead of overflowing.
  if (tm.tm_year + 1900 > 2107) return {std::uint16_t(127 << 9 | 12 << 5 | 31), std::uint16_t(23 << 11 | 59 << 5 | 29)};
  // Seconds are halved to fit 5 bits, so odd ones round down. 2024-03-15 packs to 44 * 512 + 3 *
  // 32 + 15 = 22639, and 13:45:30 to 13 * 2048 + 45 * 32 + 15 = 28079.
  return {std::uint16_t((tm.tm_year + 1900 - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday),
          std::uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2)};
}

}  // namespace fat

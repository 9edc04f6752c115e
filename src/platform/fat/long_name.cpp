/*
 * Converts long file names between UTF-8 and the UTF-16 pieces FAT directories store, and works
 * out the 8.3 alias or case flags that go with them. One decoder serves the validity check, the
 * length count and the conversion, so they agree on what is UTF-8. For a new name the alias comes
 * first, since the checksum put in each long-name entry belongs to the short name. Reading goes
 * the other way, from a run of entries back to UTF-8. No state is kept between calls.
 */
#include "platform/fat/long_name.h"

#include <cstring>

#include "platform/fat/fat_error.h"

namespace fat {

namespace {

// UTF-8 to UTF-16 (into `out` unless it is null: then the units are only
// counted); false for bytes that are no UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included).
bool Utf8ToUtf16(std::string_view s, std::u16string* out, std::size_t& units) {
  units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    std::uint32_t cp;
    std::size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    // Checked before the following bytes are read, so a sequence cut off at the end is refused.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 decodes to
    // 0, below 0x80, and is refused as overlong.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Such a character takes a surrogate pair and counts as two units: U+1F600 becomes D83D DE00.
    if (cp >= 0x10000) {
      units += 2;
      if (out) {
        *out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
        *out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      }
    } else {
      ++units;
      if (out) *out += char16_t(cp);
    }
    i += n;
  }
  return true;
}

std::optional<std::u16string> ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t units = 0;
  if (!Utf8ToUtf16(s, &out, units)) return std::nullopt;
  return out;
}

std::optional<std::string> ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate needs its low half right after it; the next line joins the two and steps
      // past the second. Half a pair alone has no UTF-8 form and fails the whole name.
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | cp >> 6);
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | cp >> 12);
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | cp >> 18);
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Characters an 8.3 alias may hold besides letters and digits.
bool IsAliasChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

}  // namespace

bool IsValidLongName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  for (unsigned char c : name) {
    // Bytes from 0x80 on pass here; LongNameUnits below decides whether they form valid UTF-8.
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': return false;
      default: break;
    }
  }
  const std::optional<std::size_t> units = LongNameUnits(name);
  // The limit counts UTF-16 units, not bytes, as that is how the name is stored.
  return units && *units <= kMaxLongName;
}

std::optional<std::size_t> LongNameUnits(std::string_view name) {
  std::size_t units = 0;
  if (!Utf8ToUtf16(name, nullptr, units)) return std::nullopt;
  return units;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

bool NeedsLongName(std::string_view name) {
  int error = 0;
  // A name refused with kAccessDenied does not ask for a long name here; any other refusal does.
  if (!NewEntryName(name, error) && error != kAccessDenied) return true;
  for (unsigned char c : name)
    if (c >= 0x80) return true;
  return !CaseFlagsOf(name);
}

// Flags can express a part that is all lower case, but not a mixed one. "README.txt" gives
// kNtLowerExtension, "Readme.txt" gives nothing and so needs a long name. A part without letters
// sets no flag.
std::optional<std::uint8_t> CaseFlagsOf(std::string_view name) {
  // The extension is what follows the dot (an 8.3 name has one at most).
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  std::uint8_t flags = 0;
  for (const auto& [part, flag] : {std::pair{base, kNtLowerBase}, std::pair{ext, kNtLowerExtension}}) {
    bool lower = false, upper = false;
    for (char c : part) {
      lower = lower || (c >= 'a' && c <= 'z');
      upper = upper || (c >= 'A' && c <= 'Z');
    }
    if (lower && upper) return std::nullopt;
    if (lower) flags |= flag;
  }
  return flags;
}

// `lossy` records whether anything but letter case was lost on the way to 8.3. Only a lossless
// name may be used without a numeric tail; ".bashrc" loses its dot and becomes BASHRC~1.
std::optional<ShortName> MakeAlias(std::string_view longName, const std::function<bool(const ShortName&)>& taken) {
  bool lossy = false;
  // Blanks go; leading dots go; the extension is what follows the last dot.
  std::string cleaned;
  for (std::size_t i = 0; i < longName.size(); ++i) {
    const unsigned char c = longName[i];
    if (c == ' ') {
      lossy = true;
    } else if (c == '.' && cleaned.empty()) {
      lossy = true;
    } else if (c >= 0x80) {
      // One "_" for each non-ASCII character, whatever its length in UTF-8.
      if ((c & 0xC0) != 0x80) cleaned += '_';
      lossy = true;
    } else {
      cleaned += char(c);
    }
  }
  const std::size_t dot = cleaned.rfind('.');
  std::string base = cleaned.substr(0, dot), ext = dot == std::string::npos ? "" : cleaned.substr(dot + 1);
  auto convert = [&](std::string& part, std::size_t max) {
    std::string out;
    for (char c : part) {
      if (c == '.') {
        lossy = true;
        continue;
      }
      char u = UpperAscii(c);
      if (!IsAliasChar(u)) {
        u = '_';
        lossy = true;
      }
      if (out.size() < max)
        out += u;
      else
        lossy = true;
    }
    part = out;
  };
  convert(base, 8);
  convert(ext, 3);
  if (base.empty()) {
    base = "_";
    lossy = true;
  }
  auto make = [&](const std::string& b) {
    ShortName n;
    n.fill(' ');
    std::memcpy(n.data(), b.data(), b.size());
    std::memcpy(n.data() + 8, ext.data(), ext.size());
    return n;
  };
  // A lossless name still gets a tail when it is a device name or already taken.
  if (!lossy) {
    const ShortName plain = make(base);
    if (!IsDeviceName(plain) && !taken(plain)) return plain;
  }
  for (int k = 1; k <= 999999; ++k) {
    const std::string tail = "~" + std::to_string(k);
    // The base shrinks to make room for the tail: "My Document.text" gives MYDOCU~1.TEX, and its
    // tenth try MYDOC~10.TEX. The longest tail, ~999999, still leaves one character.
    const ShortName n = make(base.substr(0, 8 - tail.size()) + tail);
    if (!taken(n)) return n;
  }
  return std::nullopt;
}

std::vector<RawLongNameEntry> LongNameEntries(std::string_view name, std::uint8_t checksum) {
  // A name that is not UTF-8 becomes empty here and yields no entries, so callers should check it
  // first.
  std::u16string u = ToUtf16(name).value_or(std::u16string());
  // Rounds up to whole entries of 13 units. A name of 14 units takes two entries, padded with one
  // 0x0000 and eleven 0xFFFF; one of exactly 13 gets no terminator.
  const std::size_t count = (u.size() + kLongNameUnits - 1) / kLongNameUnits;
  // A name that does not fill its last entry ends with 0x0000, then 0xFFFF.
  if (u.size() % kLongNameUnits) u += char16_t(0);
  while (u.size() % kLongNameUnits) u += char16_t(0xFFFF);
  std::vector<RawLongNameEntry> entries;
  for (std::size_t k = count; k >= 1; --k) {
    RawLongNameEntry e{};
    // The last part is stored first and carries 0x40: two entries have ordinals 0x42 and 0x01.
    e.ordinal = std::uint8_t(k | (k == count ? 0x40 : 0));
    e.attr = kAttrLongName;
    e.checksum = checksum;
    const char16_t* part = u.data() + (k - 1) * kLongNameUnits;
    // The 13 units are split over three fields of 5, 6 and 2, each unit low byte first.
    auto put = [&](std::uint8_t* to, std::size_t units, std::size_t from) {
      for (std::size_t i = 0; i < units; ++i) {
        to[2 * i] = std::uint8_t(part[from + i]);
        to[2 * i + 1] = std::uint8_t(part[from + i] >> 8);
      }
    };
    put(e.name1, 5, 0);
    put(e.name2, 6, 5);
    put(e.name3, 2, 11);
    entries.push_back(e);
  }
  return entries;
}

// The run must be complete and in disk order; ordinals and checksums are not looked at here.
std::optional<std::string> DecodeLongName(const std::vector<RawLongNameEntry>& run) {
  std::u16string u;
  u.reserve(run.size() * kLongNameUnits);
  // Stored last part first: read them from the end.
  for (auto it = run.rbegin(); it != run.rend(); ++it) {
    auto take = [&](const std::uint8_t* from, std::size_t units) {
      for (std::size_t i = 0; i < units; ++i) u += char16_t(from[2 * i] | from[2 * i + 1] << 8);
    };
    take(it->name1, 5);
    take(it->name2, 6);
    take(it->name3, 2);
  }
  // Cuts off the terminator and the 0xFFFF padding after it. A name that fills its last entry has
  // no terminator and is kept whole.
  const std::size_t end = u.find(char16_t(0));
  if (end != std::u16string::npos) u.resize(end);
  if (u.empty()) return std::nullopt;
  return ToUtf8(u);
}

}  // namespace fat

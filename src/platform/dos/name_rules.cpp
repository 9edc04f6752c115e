/*
 * Compares, folds and displays names by a drive's case rules, matches them against wildcard masks,
 * and turns them into names-list entries and back. Changes and comparisons of case go through
 * LowerChar and UpperChar, which leave bytes outside A to Z and a to z alone. Escaping covers the
 * characters that delimit entries, so EntryToName gives back the name that NameToEntry was given.
 */
#include "platform/dos/name_rules.h"

#include "platform/fat/hex_digits.h"

namespace dos {

namespace {

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Matches one part (name or extension) against its mask part.
bool MatchPart(std::string_view name, std::string_view mask) {
  size_t i = 0;
  for (size_t m = 0; m < mask.size(); ++m) {
    const char mc = mask[m];
    // The rest of the mask part is ignored: "A*B" matches "AXC".
    if (mc == '*') return true;
    if (i >= name.size()) {
      // Past the end of the name only "?" (matching the blank padding) and
      // "*" may follow.
      if (mc != '?') return false;
      continue;
    }
    if (mc != '?' && UpperChar(mc) != UpperChar(name[i])) return false;
    ++i;
  }
  // Characters left over in the name refuse it: mask "AB" stops at i = 2 of "ABC".
  return i == name.size();
}

// "a.tar.gz" gives "a.tar" and "gz". No dot and a final dot both give an empty extension, so the
// mask "README." matches "README".
void SplitAtLastDot(std::string_view s, std::string_view& base, std::string_view& ext) {
  const size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

// "NAME.EXT": up to 8 and 3 ASCII characters, no lower-case letter, no blank.
bool IsUpperShortName(std::string_view s) {
  const size_t dot = s.find('.');
  const std::string_view base = s.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
  // Read as unsigned, since a signed char would never reach 0x80.
  for (unsigned char c : s)
    if ((c >= 'a' && c <= 'z') || c == ' ' || c >= 0x80) return false;
  return true;
}

bool NeedsEscape(unsigned char c) { return c <= 0x20 || c == '%' || c == '[' || c == ']' || c == 0x7F; }

}  // namespace

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerChar(c);
  return r;
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

bool NameRules::SameName(std::string_view a, std::string_view b) const {
  return caseSensitive ? a == b : EqualIgnoringAsciiCase(a, b);
}

// Must stay in step with SameName: both rest on UpperChar, so two names are the same exactly when
// their keys are equal.
std::string NameRules::Fold(std::string_view name) const {
  return caseSensitive ? std::string(name) : UpperAscii(name);
}

std::string NameRules::Display(std::string_view name) const {
  if (caseSensitive) return std::string(name);
  if (!casePreserving) return LowerAscii(name);
  // Each component of a path on its own: "A:\DOCS\My Letter.txt" is
  // "a:\docs\My Letter.txt".
  std::string shown;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('\\', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
    // An empty part is no short name and is added as it is, so leading and doubled backslashes
    // survive.
    shown += IsUpperShortName(part) ? LowerAscii(part) : std::string(part);
    if (end == std::string_view::npos) return shown;
    shown += '\\';
    start = end + 1;
  }
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Without this, "*" would split into "*" and an empty extension, and refuse "A.TXT".
  if (mask == "*" || mask == "*.*") return true;
  std::string_view nameBase, nameExt, maskBase, maskExt;
  SplitAtLastDot(name, nameBase, nameExt);
  SplitAtLastDot(mask, maskBase, maskExt);
  return MatchPart(nameBase, maskBase) && MatchPart(nameExt, maskExt);
}

std::string EscapeEntryName(std::string_view name) {
  std::string r;
  r.reserve(name.size());
  for (unsigned char c : name) {
    if (NeedsEscape(c)) {
      r += '%';
      fat::AppendHexByte(r, c);
    } else {
      r += char(c);
    }
  }
  return r;
}

std::string UnescapeEntryName(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it stays as it is, as in "50%".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = fat::HexValue(text[i + 1]), lo = fat::HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        r += char(hi * 16 + lo);
        // Skips both digits, so decoded text is not decoded again: "%2541" gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    r += text[i];
  }
  return r;
}

std::string NameToEntry(std::string_view name, bool isDirectory) {
  std::string e = EscapeEntryName(name);
  return isDirectory ? "[" + e + "]" : e;
}

std::string EntryToName(std::string_view entry) {
  // Only the one separating space goes; a blank belonging to the name is still escaped here.
  if (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
  // Brackets come off before decoding, so a file whose own name has brackets keeps them.
  if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']')
    entry = entry.substr(1, entry.size() - 2);
  return UnescapeEntryName(entry);
}

}  // namespace dos

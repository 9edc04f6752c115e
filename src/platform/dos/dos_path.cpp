/*
 * Works on DOS paths as text: it escapes and decodes names, takes paths apart, joins them and
 * compares them. Host names enter through DosNameOfHost and leave through HostNameOfDos, with
 * Decode undoing the escapes for the latter and for ShownName. Most of this is plain string work
 * without state; RulesOfPath, and PathKey and the two-argument SamePath through it, ask the drive
 * table for the drive's name rules.
 */
#include "platform/dos/dos_path.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/hex_digits.h"

namespace dos {

namespace {

constexpr char kEscape = '|';

bool Escaped(char c) { return c == '\\' || c == ':' || c == '*' || c == '?' || c == kEscape; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Decodes the escapes DosNameOfHost writes; any other "|" stays as it is.
std::string Decode(std::string_view s) {
  // One pass, and decoded characters are not read again: "|7C5C" gives "|5C", not "\". An escape
  // for a character that needs none, such as "|41", stays as it is, since DosNameOfHost never
  // writes one.
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kEscape && i + 2 < s.size()) {
      const int hi = fat::HexValue(s[i + 1]), lo = fat::HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0 && Escaped(char(hi * 16 + lo))) {
        r += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

}  // namespace

bool NeedsDosEscape(std::string_view hostName) {
  for (const char c : hostName)
    if (Escaped(c)) return true;
  return false;
}

std::string DosNameOfHost(std::string_view hostName) {
  std::string r;
  r.reserve(hostName.size());
  for (const char c : hostName) {
    if (Escaped(c)) {
      r += kEscape;
      fat::AppendHexByte(r, (unsigned char)c);
    } else {
      r += c;
    }
  }
  return r;
}

std::string HostNameOfDos(std::string_view dosName) {
  std::string host = Decode(dosName);
  // Checked after decoding, so the test sees the name the host would get.
  if (host.empty() || host == "." || host == ".." || host.find('/') != std::string::npos ||
      host.find('\0') != std::string::npos)
    RaiseInOutError(dePathNotFound);
  return host;
}

std::string ShownName(std::string_view dosName) { return Decode(dosName); }

bool IsSingleName(std::string_view name) {
  // The length 4 is given because the set ends in a NUL, which a plain string literal would lose.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("\\/:\0", 4)) ==
                                                            std::string_view::npos;
}

std::string JoinName(std::string_view dir, std::string_view name) {
  if (!IsSingleName(name))
    throw EInOutError(deAccessDenied, "The entry \"" + ShownName(name) + "\" in " + std::string(dir) +
                                          " has a name that is not one path component");
  std::string r(dir);
  // A bare drive gets no "\", since "A:" and "A:\" are different places: "A:" and "x" give "A:x",
  // "C:\a" and "x" give "C:\a\x".
  if (!r.empty() && !IsSeparator(r.back()) && !(r.size() == 2 && r[1] == ':')) r += '\\';
  r += name;
  return r;
}

std::string NameOfPath(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) return std::string(path.substr(cut + 1));
  if (DriveIndexOf(path) >= 0) return std::string(path.substr(2));
  return std::string(path);
}

std::string ParentOfPath(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) return std::string(path.substr(0, cut + 1));
  if (DriveIndexOf(path) >= 0) return std::string(path.substr(0, 2));
  return {};
}

std::string WithBackslash(std::string_view dir) {
  std::string r(dir);
  if (r.empty() || !IsSeparator(r.back())) r += '\\';
  return r;
}

// Strips repeated separators too: "C:\a\\" gives "C:\a". It stops at "C:\" and at a lone "\",
// which would otherwise lose the root.
std::string WithoutBackslash(std::string_view path) {
  std::string r(path);
  while (!r.empty() && IsSeparator(r.back()) && !(r.size() == 3 && r[1] == ':') && r.size() > 1) r.pop_back();
  return r;
}

// Counts where names begin, not separators, so doubled or trailing ones add nothing: "C:\a\\b\" is
// 2.
int PathDepth(std::string_view path) {
  if (DriveIndexOf(path) >= 0) path.remove_prefix(2);
  int depth = 0;
  bool inName = false;
  for (const char c : path) {
    if (IsSeparator(c)) {
      inName = false;
    } else if (!inName) {
      inName = true;
      ++depth;
    }
  }
  return depth;
}

int DriveIndexOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return -1;
  const char c = path[0];
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

std::string UpperDriveLetter(std::string path) {
  if (!path.empty() && path[0] >= 'a' && path[0] <= 'z') path[0] = char(path[0] - 'a' + 'A');
  return path;
}

NameRules RulesOfPath(std::string_view path) {
  try {
    // A path without a letter is looked up as "\", which stands for the current drive.
    const std::string drive = DriveIndexOf(path) >= 0 ? std::string(path.substr(0, 2)) : std::string("\\");
    return System().Resolve(drive).drive->Fs().Rules();
  } catch (const EInOutError&) {
    return kHostNameRules;
  }
}

std::string PathKey(std::string_view path) {
  if (path.empty()) return {};
  return UpperDriveLetter(RulesOfPath(path).Fold(path));
}

bool SamePath(std::string_view a, std::string_view b) { return PathKey(a) == PathKey(b); }

bool SamePath(std::string_view a, std::string_view b, const NameRules& rules) {
  // Unless both paths name a drive they are compared whole, so "C:\a" does not equal "\a" even
  // when C: is current.
  if (DriveIndexOf(a) < 0 || DriveIndexOf(b) < 0) return rules.SameName(a, b);
  return DriveIndexOf(a) == DriveIndexOf(b) && rules.SameName(a.substr(2), b.substr(2));
}

std::string TypedName(std::string_view typed) {
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  // Tested on the typed text before escaping. A "\" must be refused here, because DosNameOfHost
  // would turn it into a valid "|5C"; a ":" is let through, so "a:b " gives "a|3Ab".
  if (typed.empty() || typed == "." || typed == ".." || typed.find_first_of("/\\") != std::string_view::npos)
    return {};
  return DosNameOfHost(typed);
}

}  // namespace dos

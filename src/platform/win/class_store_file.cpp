#include "platform/win/class_store_file.h"

#include "platform/fat/hex_digits.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace win {

namespace {

// The file: a header line, then one line per record, each a tag, a tab and
// its fields (tab-separated; tabs, line ends and other control characters
// written as %XX, and a "%" as %25 where two hexadecimal digits follow it,
// so "%1" stays readable), then a tab and the line's own check, and last an
// end line with the number of records and a checksum of everything before
// it, so a cut file is recognised. The line checks let a damaged line be
// told from the sound ones around it. The older version had no line checks
// and is still read.
constexpr std::string_view kHeader = "HOLMVALE CLASSES 2";
constexpr std::string_view kOldHeader = "HOLMVALE CLASSES 1";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether s holds two hexadecimal digits from position i on.
bool HexPairAt(std::string_view s, std::size_t i) {
  return i + 1 < s.size() && HexDigit(s[i]) >= 0 && HexDigit(s[i + 1]) >= 0;
}

std::string Escape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F || (c == '%' && HexPairAt(s, i + 1))) {
      out += '%';
      fat::AppendHexByte(out, c);
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && HexPairAt(s, i + 1)) {
      out += char(HexDigit(s[i + 1]) << 4 | HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::uint64_t Checksum(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string LineCheck(std::string_view line) {
  char check[16];
  std::snprintf(check, sizeof check, "%08x", static_cast<unsigned>(Checksum(line) & 0xFFFFFFFFu));
  return check;
}

// The end line (without its line end) after `before`, which holds `records` records.
std::string EndLine(std::size_t records, std::string_view before) {
  char end[64];
  std::snprintf(end, sizeof end, "E\t%zu\t%016llx", records, static_cast<unsigned long long>(Checksum(before)));
  return end;
}

// A key path: not empty, no empty component.
bool IsKeyPath(std::string_view path) {
  return !path.empty() && path.front() != '\\' && path.back() != '\\' && path.find("\\\\") == std::string_view::npos;
}

// The record on one line, or nothing when the line is damaged. Lines of the
// older version carry no check.
std::optional<ClassRecord> ParseRecord(std::string_view line, bool checked) {
  if (checked) {
    const auto tab = line.rfind('\t');
    if (tab == std::string_view::npos || line.substr(tab + 1) != LineCheck(line.substr(0, tab))) return std::nullopt;
    line = line.substr(0, tab);
  }
  const std::vector<std::string> fields = SplitText(line, '\t');
  if (fields[0].size() != 1) return std::nullopt;
  ClassRecord r;
  r.kind = ClassRecord::Kind(fields[0][0]);
  if (r.kind != ClassRecord::Fingerprint && r.kind != ClassRecord::Seen && r.kind != ClassRecord::Key &&
      r.kind != ClassRecord::Value)
    return std::nullopt;
  if (fields.size() != (r.kind == ClassRecord::Value ? 3u : 2u)) return std::nullopt;
  r.path = Unescape(fields[1]);
  if (r.kind == ClassRecord::Value) r.value = Unescape(fields[2]);
  if ((r.kind == ClassRecord::Key || r.kind == ClassRecord::Value) && !IsKeyPath(r.path)) return std::nullopt;
  return r;
}

// Keeps a damaged line for the user, and the key it names if that can
// still be made out. Lines after the end line name no key of the store:
// whatever they hold was never part of it.
void SetLineAside(std::string_view whole, std::string_view line, bool afterEnd, ClassFileContents& c) {
  c.damaged = true;
  c.damagedText += whole;
  if (whole.empty() || whole.back() != '\n') c.damagedText += '\n';
  ++c.damagedLines;
  if (afterEnd) return;
  const std::vector<std::string> fields = SplitText(line, '\t');
  if (fields.size() >= 2 && (fields[0] == "K" || fields[0] == "V")) {
    std::string path = Unescape(fields[1]);
    if (IsKeyPath(path)) c.damagedKeys.push_back(std::move(path));
  }
}

}  // namespace

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::string WriteClassFile(const std::vector<ClassRecord>& records) {
  std::string out = std::string(kHeader) + "\n";
  for (const ClassRecord& r : records) {
    std::string line(1, char(r.kind));
    line += '\t';
    line += Escape(r.path);
    if (r.kind == ClassRecord::Value) {
      line += '\t';
      line += Escape(r.value);
    }
    out += line;
    out += '\t';
    out += LineCheck(line);
    out += '\n';
  }
  return out + EndLine(records.size(), out) + "\n";
}

ClassFileContents ReadClassFile(std::string_view text) {
  ClassFileContents c;
  bool checked = true, ended = false, endMatches = false;
  std::size_t lines = 0;  // record lines before the end line, sound or not
  for (std::size_t pos = 0; pos < text.size();) {
    const auto nl = text.find('\n', pos);
    const bool cut = nl == std::string_view::npos;  // a last line without its line end
    const std::size_t next = cut ? text.size() : nl + 1;
    const std::string_view whole = text.substr(pos, next - pos);
    const std::string_view line = cut ? whole : whole.substr(0, whole.size() - 1);
    if (pos == 0) {
      c.current = line == kHeader;
      checked = line != kOldHeader;
      if (!c.current && checked) SetLineAside(whole, line, false, c);  // no header: lines count by their checks
    } else if (ended) {
      SetLineAside(whole, line, true, c);  // nothing follows the end line
    } else if (line.substr(0, 2) == "E\t") {
      ended = true;
      endMatches = !cut && line == EndLine(lines, text.substr(0, pos));
    } else if (auto record = ParseRecord(line, checked); record && !(cut && !checked)) {
      c.records.push_back(std::move(*record));
      ++lines;
    } else {
      SetLineAside(whole, line, false, c);
      ++lines;
    }
    pos = next;
  }
  if (text.empty()) c.current = false;
  if (!ended || !endMatches) c.damaged = true;
  if (c.damaged && c.damagedLines == 0) c.damagedText = std::string(text);
  return c;
}

}  // namespace win

/*
 * Reads and changes the "[Extensions]" section of a text file that links extensions to programs.
 * Both directions load the file through ReadLines and use the same key rules, so an entry written
 * by WriteExtensionEntry is found again by ReadExtensionEntry. Reading answers "[None]" on
 * failure, while writing lets errors out and replaces the file only after the new text is complete
 * in a temporary one.
 */
#include "fileops/extension_list.h"

#include <optional>
#include <vector>

#include "fileops/file_helpers.h"
#include "fileops/launch.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/win/ini_change.h"

namespace {

constexpr std::size_t kReadLineLimit = 100;  // characters of a line the reader looks at
constexpr std::size_t kKeyLimit = 6;          // characters of a key that count

// The lines of the list, each without its line end; nothing when the file
// does not exist. Other errors raise.
std::optional<std::vector<std::string>> ReadLines(const std::string& file) {
  std::unique_ptr<dos::FileStream> in;
  try {
    in = dos::System().Open(file, dos::OpenMode::Read);
  } catch (const dos::EInOutError& e) {
    if (e.ErrorCode == dos::deFileNotFound || e.ErrorCode == dos::dePathNotFound) return std::nullopt;
    throw;
  }
  std::string text;
  char buffer[8192];
  for (std::size_t n; (n = in->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  in->Close();
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A last line without a line end is still kept, and a final line end adds no empty line.
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

std::string Upper(const std::string& s) { return dos::UpperAscii(s); }

std::string WithoutSpaces(std::string s) {
  RemoveSpaces(s, s.size());
  return s;
}

bool IsSectionHeader(const std::string& line) { return Upper(line.substr(0, kReadLineLimit)) == "[EXTENSIONS]"; }

// The key an extension text stands for.
std::string KeyOfExtension(const std::string& ext) {
  std::string k = WithoutSpaces(ext);
  if (!k.empty() && k[0] == '.') k.erase(0, 1);
  // Extensions alike in their first six characters share one entry: ".document" becomes "docume".
  return k.substr(0, kKeyLimit);
}

// The line's key is cut to six characters as well, so a line starting "document=" still matches
// "docume". Case is ignored.
bool IsEntryFor(const std::string& line, const std::string& key) {
  const std::string shown = line.substr(0, kReadLineLimit);
  const auto eq = shown.find('=');
  if (eq == std::string::npos || key.empty()) return false;
  return Upper(shown.substr(0, eq).substr(0, kKeyLimit)) == Upper(key);
}

}  // namespace

std::string ExtensionFile() { return WindowsDir() + "Win.---"; }

std::string ReadExtensionEntry(const std::string& FileName) {
  // Only the part after the last dot counts: "A.TAR.TXT" looks for TXT.
  const auto dot = FileName.rfind('.');
  const std::string key = dot == std::string::npos ? std::string() : KeyOfExtension(FileName.substr(dot + 1));
  std::optional<std::vector<std::string>> lines;
  try {
    lines = ReadLines(ExtensionFile());
  } catch (const dos::EInOutError&) {
    return "[None]";
  }
  if (!lines || key.empty()) return "[None]";
  bool inSection = false;
  for (const std::string& full : *lines) {
    const std::string line = full.substr(0, kReadLineLimit);
    if (!inSection) {
      inSection = IsSectionHeader(line);
      continue;
    }
    // The next section's header ends the search, so a like-named key further down is not taken.
    if (!line.empty() && line[0] == '[') break;
    if (!IsEntryFor(line, key)) continue;
    const auto eq = line.find('='), space = line.find(' ');
    // An entry with no space, or with one before the "=", gives an empty text, unlike the "[None]"
    // for a missing entry.
    if (space == std::string::npos || space < eq) return "";
    return line.substr(eq + 1, space - eq);
  }
  return "[None]";
}

void WriteExtensionEntry(const std::string& Ext, const std::string& Program) {
  const std::string dir = WindowsDir();
  const std::string x = dir + "Win.---", t = dir + "$$TmpWin.---", b = dir + "Win---.bak";
  const std::string key = KeyOfExtension(Ext);
  if (key.empty()) return;
  // A missing file counts as an empty list. Other errors raise here, before anything is written,
  // so a list that could not be read is not replaced.
  const auto old = ReadLines(x);
  std::vector<std::string> lines = old.value_or(std::vector<std::string>{});

  // Where the section is, where K's entry is, and where a new one goes.
  constexpr std::size_t kNoLine = std::string::npos;
  std::size_t header = lines.size(), entry = kNoLine, end = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (IsSectionHeader(lines[i])) {
      header = i;
      break;
    }
  if (header == lines.size()) {
    lines.push_back("[Extensions]");
    header = lines.size() - 1;
    end = lines.size();
  } else {
    end = header + 1;
    for (std::size_t i = header + 1; i < lines.size() && !(lines[i].size() && lines[i][0] == '['); ++i) {
      if (entry == kNoLine && IsEntryFor(lines[i], key)) entry = i;
      // With the header at 4, entries at 5 and 6 and a blank line at 7, end is 7: a new entry goes
      // above the blank line that parts the sections.
      if (!WithoutSpaces(lines[i]).empty()) end = i + 1;  // after the section's last line with text
    }
  }
  const bool remove = Program == "[None]";
  // For TXT and notepad.exe this gives "TXT=notepad.exe ^.TXT".
  const std::string line = key + "=" + Program + " ^." + key;
  if (entry != kNoLine) {
    if (remove)
      lines.erase(lines.begin() + long(entry));
    else
      lines[entry] = line;
  } else if (!remove) {
    lines.insert(lines.begin() + long(end), line);
  }

  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  // The new text goes to a temporary file first, so a failed write leaves the existing list as it
  // was.
  auto out = dos::System().Open(t, dos::OpenMode::Create);
  try {
    out->Write(text.data(), text.size());
    out->Close();
  } catch (...) {
    // An error from this second Close is swallowed so that the caller gets the first one.
    try {
      out->Close();
    } catch (const dos::EInOutError&) {
    }
    throw;
  }
  dos::DosSystem& sys = dos::System();
  if (old) {
    // The last backup must go before the rename can use its name; at the first change there is
    // none, which is no error.
    try {
      sys.DeleteFile(b);
    } catch (const dos::EInOutError& e) {
      if (e.ErrorCode != dos::deFileNotFound) throw;
    }
    sys.RenameFile(x, b);
  }
  sys.RenameFile(t, x);
  // Sent last, when programs that reread the section will find the new file in place.
  win::BroadcastIniChange("Extensions");
}

/*
 * Keeps one yes/no option as a line of a plain text file. The first question reads the file and
 * caches the answer in Current, which later calls use; a change updates the cache first and then
 * rewrites the file with its other lines kept.
 */
#include "settings/trash_option.h"

#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/dos/dos_system.h"
#include "platform/dos/host_file.h"

namespace {

constexpr const char* kKey = "move-deleted-to-trash";

std::string ConfFile() { return dos::PlatformConfigDir() + "/platform.conf"; }

// The key of a "key = value" line, blanks around it removed.
std::string Trimmed(std::string s) {
  // A string of blanks only finds no position, and erasing up to npos empties it.
  s.erase(0, s.find_first_not_of(" \t"));
  // Dropping "\r" as well lets lines with DOS endings match.
  s.erase(s.find_last_not_of(" \t\r") + 1);
  return s;
}

bool IsOptionLine(const std::string& line, std::string* value = nullptr) {
  const auto eq = line.find('=');
  if (eq == std::string::npos || Trimmed(line.substr(0, eq)) != kKey) return false;
  if (value) *value = Trimmed(line.substr(eq + 1));
  return true;
}

// The value read once from the file, then what this run set.
std::optional<bool>& Current() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

bool TrashOptionIn(const std::string& confText) {
  std::istringstream in(confText);
  std::string line, value;
  bool on = true;
  // With several option lines the last one decides.
  while (std::getline(in, line))
    if (IsOptionLine(line, &value)) on = value != "no";
  return on;
}

std::string WithTrashOption(const std::string& confText, bool on) {
  std::istringstream in(confText);
  std::string line, out;
  while (std::getline(in, line))
    if (!IsOptionLine(line)) out += line + "\n";
  // The old option lines are all dropped and a single new one goes to the end, so repeated changes
  // do not pile up.
  return out + kKey + " = " + (on ? "yes" : "no") + "\n";
}

bool MoveDeletedToTrash() {
  if (!Current()) {
    std::string text;
    dos::ReadWholeHostFile(ConfFile(), text);
    Current() = TrashOptionIn(text);
  }
  return *Current();
}

bool SetMoveDeletedToTrash(bool on) {
  // Also loads the cache on first use, and an unchanged value costs no write.
  if (MoveDeletedToTrash() == on) return true;
  Current() = on;
  std::string text;
  dos::ReadWholeHostFile(ConfFile(), text);
  std::error_code ec;
  std::filesystem::create_directories(dos::PlatformConfigDir(), ec);
  return dos::ReplaceHostFile(ConfFile(), WithTrashOption(text, on)) == 0;
}

#include "platform/win/desktop_menu.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dos/base_directories.h"
#include "platform/dos/host_file.h"
#include "platform/win/desktop_entry.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// Every file of the stand-in's groups starts with this, so they never meet
// other programs' menu files.
constexpr const char* kPrefix = "progman-";

// A file-name-safe form of a text that keeps different texts apart:
// ASCII letters and digits stay, every other byte becomes "_XX".
std::string Encode(const std::string& text, bool foldCase) {
  std::string out;
  for (const char ch : text) {
    char c = ch;
    if (foldCase && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", unsigned(static_cast<unsigned char>(c)));
      out += hex;
    }
  }
  return out;
}

std::string GroupStem(const std::string& group) { return kPrefix + Encode(group, true); }

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A directory that exists and is writable, or whose nearest existing
// ancestor is, so that it can be created.
bool UsableDirectory(const std::string& dir) {
  std::error_code ec;
  fs::path p(dir);
  if (!p.is_absolute()) return false;
  while (!fs::exists(p, ec)) {
    if (ec || !p.has_relative_path()) return false;
    p = p.parent_path();
  }
  return fs::is_directory(p, ec) && ::access(p.c_str(), W_OK | X_OK) == 0;
}

// Writes the whole file through the one atomic replacement, so a reader
// never sees half a file.
bool WriteWhole(const std::string& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  return !ec && dos::ReplaceHostFile(path, text) == 0;
}

}  // namespace

std::optional<MenuLocations> MenuLocationsFromEnvironment() {
  const std::optional<std::string> data = dos::DataHome(), config = dos::ConfigHome();
  if (!data || !config) return std::nullopt;
  return MenuLocations{*data, *config};
}

bool DesktopMenu::Available() const { return UsableDirectory(where_.dataHome) && UsableDirectory(where_.configHome); }

std::string DesktopMenu::DirectoryFile(const std::string& group) const {
  return where_.dataHome + "/desktop-directories/" + GroupStem(group) + ".directory";
}

std::string DesktopMenu::MenuFile(const std::string& group) const {
  return where_.configHome + "/menus/applications-merged/" + GroupStem(group) + ".menu";
}

std::string DesktopMenu::ItemFile(const std::string& group, const std::string& key) const {
  return where_.dataHome + "/applications/" + GroupStem(group) + "-" + Encode(key, false) + ".desktop";
}

bool DesktopMenu::WriteDirectoryFile(const std::string& group) const {
  const auto name = DesktopStringValue(group);
  if (!name || group.empty()) return false;
  return WriteWhole(DirectoryFile(group), DesktopEntryText({{"Type", "Directory"}, {"Name", *name}, {"Icon", "folder"}}));
}

bool DesktopMenu::WriteMenuFile(const std::string& group) const {
  // The items are the group's entries on disk, so the list is right however
  // often, and in whatever order, items were added.
  const std::string stem = GroupStem(group);
  const std::string itemPrefix = stem + "-";
  std::vector<std::string> items;
  std::error_code ec;
  for (fs::directory_iterator it(where_.dataHome + "/applications", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(itemPrefix, 0) == 0 && name.size() > 8 && name.substr(name.size() - 8) == ".desktop")
      items.push_back(name);
  }
  std::sort(items.begin(), items.end());
  std::string xml =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" + XmlEscaped(stem) + "</Name>\n"
      "    <Directory>" + XmlEscaped(stem) + ".directory</Directory>\n"
      "    <Include>\n";
  for (const std::string& item : items) xml += "      <Filename>" + XmlEscaped(item) + "</Filename>\n";
  xml +=
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  return WriteWhole(MenuFile(group), xml);
}

bool DesktopMenu::CreateGroup(const std::string& group) { return WriteDirectoryFile(group) && WriteMenuFile(group); }

bool DesktopMenu::AddItem(const std::string& group, const std::string& key, const MenuItem& item) {
  const auto name = DesktopStringValue(item.name);
  const auto icon = DesktopStringValue(item.icon);
  const auto exec = ExecValue(item.argv);
  const auto path = DesktopStringValue(item.workingDirectory);
  if (!name || item.name.empty() || !icon || !exec || !path || key.empty()) return false;
  std::error_code ec;
  if (!fs::exists(DirectoryFile(group), ec) && !WriteDirectoryFile(group)) return false;
  // The group's own category keeps the entry out of the desktop's other
  // menus: it is listed in its group alone.
  std::vector<std::pair<std::string, std::string>> keys = {
      {"Type", "Application"}, {"Name", *name},  {"Exec", *exec},
      {"Icon", *icon},         {"Terminal", "false"}, {"Categories", "X-" + GroupStem(group) + ";"},
  };
  if (!item.workingDirectory.empty()) keys.insert(keys.begin() + 3, {"Path", *path});
  return WriteWhole(ItemFile(group, key), DesktopEntryText(keys)) && WriteMenuFile(group);
}

}  // namespace win

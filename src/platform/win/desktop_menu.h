#pragma once
#include <optional>
#include <string>
#include <vector>

namespace win {

// The base directories of the user's freedesktop menu: $XDG_DATA_HOME and
// $XDG_CONFIG_HOME when they are absolute paths, else ~/.local/share and
// ~/.config. Nothing when neither they nor HOME say where.
struct MenuLocations {
  std::string dataHome;
  std::string configHome;
};
std::optional<MenuLocations> MenuLocationsFromEnvironment();

// One entry of a menu group: a program started with an argument vector.
struct MenuItem {
  std::string name;                // as the menu shows it
  std::string icon;                // an icon theme name or an absolute picture path
  std::vector<std::string> argv;   // the program and its arguments, taken exactly
  std::string workingDirectory;    // empty for none
};

// Program groups as submenus of the desktop's Applications menu. A group
// is a ".directory" entry (its name and icon) under
// dataHome/desktop-directories, a merged menu file under
// configHome/menus/applications-merged that lists its items, and one
// ".desktop" entry per item under dataHome/applications. Every file name
// is derived from the group's name (without regard to ASCII case) and the
// item's key, so making a group or adding an item again replaces the files
// rather than adding to them. Files are written whole under a temporary
// name and renamed into place.
class DesktopMenu {
 public:
  explicit DesktopMenu(MenuLocations where) : where_(std::move(where)) {}

  // Whether groups can be written: both base directories are writable
  // directories, or can be created.
  bool Available() const;

  // Makes the group, or brings an existing one up to date (its name as
  // given now, its items as they are). False when a file could not be
  // written or the name cannot be held in a desktop entry.
  bool CreateGroup(const std::string& group);
  // Adds the item to the group under `key` (any text; an item added under
  // the same key replaces it) and updates the group's menu file. The group
  // is created when it does not exist yet. False when a file could not be
  // written or the item cannot be held in a desktop entry.
  bool AddItem(const std::string& group, const std::string& key, const MenuItem& item);

  // Where the files of a group and of an item live.
  std::string DirectoryFile(const std::string& group) const;
  std::string MenuFile(const std::string& group) const;
  std::string ItemFile(const std::string& group, const std::string& key) const;

 private:
  bool WriteMenuFile(const std::string& group) const;
  bool WriteDirectoryFile(const std::string& group) const;

  MenuLocations where_;
};

}  // namespace win

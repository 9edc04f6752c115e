#pragma once
#include <optional>
#include <string>
#include <vector>

namespace win {

// Reading the desktop's applications: freedesktop desktop entries and the
// MIME default-application lists (mimeapps.list).

struct DesktopApp {
  std::string id;        // "org.gnome.TextEditor.desktop"
  std::string file;      // where the entry was found
  std::string name;      // Name
  std::string icon;      // Icon (a theme name or an absolute path)
  std::string exec;      // Exec, unescaped
  bool terminal = false; // Terminal=true: needs a terminal to show anything
};

// The entry with that id, searched in $XDG_DATA_HOME/applications and then
// $XDG_DATA_DIRS/applications ("kde-foo.desktop" may live at kde/foo.desktop).
std::optional<DesktopApp> FindDesktopApp(const std::string& id);
// Parses one desktop entry file; nothing when it is not an application entry.
std::optional<DesktopApp> ReadDesktopApp(const std::string& file, const std::string& id);

// The default application for a MIME type, by the mimeapps.list files of the
// config and data directories (their [Default Applications], then
// [Added Associations]).
std::optional<DesktopApp> DefaultAppForMimeType(const std::string& mimeType);

// The argument vector of an Exec value with a file: %f and %u (and %F, %U)
// become the file as one argument, %% a "%", other field codes vanish; the
// quoting of the Desktop Entry rules is undone. No shell is involved.
// Nothing when the value cannot be split (an unterminated quote).
std::optional<std::vector<std::string>> ExecArgv(const std::string& exec, const std::string& file);

// The program file a bare command name runs: searched in $PATH. Empty when
// no executable file of that name is found.
std::string FindInPath(const std::string& name);

}  // namespace win

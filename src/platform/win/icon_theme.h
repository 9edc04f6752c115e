#pragma once
#include <string>
#include <vector>

namespace win {

// Whether the desktop's icon theme can show an icon by name, looked up the
// way the freedesktop icon theme specification does it as far as a name's
// presence goes: every theme falls back on "hicolor", so an icon installed
// there (in any of its size or scalable directories, as an application
// icon) or in a pixmaps directory is one every theme shows.

// The base directories searched, in order: ~/.icons, $XDG_DATA_HOME/icons
// (~/.local/share/icons), each absolute directory of $XDG_DATA_DIRS
// (default /usr/local/share and /usr/share) with /icons, then
// /usr/share/pixmaps.
std::vector<std::string> IconBaseDirectoriesFromEnvironment();

// Whether one of the base directories holds the application icon `name`
// (.png, .svg or .xpm): in hicolor/SIZE/apps/, or directly in it, where
// icons outside every theme (a pixmaps directory's) are found.
bool IconThemeHas(const std::string& name, const std::vector<std::string>& baseDirectories);
bool IconThemeHas(const std::string& name);

}  // namespace win

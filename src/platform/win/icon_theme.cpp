/*
 * Answers whether an icon can be shown by looking for its picture files on disk. The environment
 * gives the base directories, and each is searched in its hicolor tree and then directly, until
 * one picture is found. Nothing is cached, so an icon installed meanwhile is seen by the next
 * call.
 */
#include "platform/win/icon_theme.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/win/desktop_menu.h"

namespace win {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtensions[] = {".png", ".svg", ".xpm"};

bool HasPicture(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const char* ext : kExtensions)
    if (fs::is_regular_file(dir / (name + ext), ec)) return true;
  return false;
}

bool HicolorHas(const fs::path& hicolor, const std::string& name) {
  std::error_code ec;
  // A missing hicolor directory sets ec, which ends the loop with no match instead of throwing.
  for (fs::directory_iterator it(hicolor, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && HasPicture(it->path() / "apps", name)) return true;
  return false;
}

}  // namespace

std::vector<std::string> IconBaseDirectoriesFromEnvironment() {
  std::vector<std::string> dirs;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') dirs.push_back(std::string(home) + "/.icons");
  if (const auto where = MenuLocationsFromEnvironment()) dirs.push_back(where->dataHome + "/icons");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  // An empty variable counts as unset, and relative entries are dropped below.
  std::istringstream list(dataDirs && dataDirs[0] ? dataDirs : "/usr/local/share:/usr/share");
  for (std::string dir; std::getline(list, dir, ':');)
    if (!dir.empty() && dir[0] == '/') dirs.push_back(dir + "/icons");
  dirs.push_back("/usr/share/pixmaps");
  return dirs;
}

bool IconThemeHas(const std::string& name, const std::vector<std::string>& baseDirectories) {
  // A name that is a path, or empty, is no icon name.
  if (name.empty() || name.find('/') != std::string::npos) return false;
  // For "foo" under /usr/share/icons, hicolor/48x48/apps/foo.png there would match, and so would
  // /usr/share/icons/foo.png.
  for (const auto& base : baseDirectories)
    if (HicolorHas(fs::path(base) / "hicolor", name) || HasPicture(base, name)) return true;
  return false;
}

bool IconThemeHas(const std::string& name) { return IconThemeHas(name, IconBaseDirectoriesFromEnvironment()); }

}  // namespace win

/*
 * Looks icons up in temporary base directories, then checks how the list of such directories is
 * derived from the environment. Both are plain calls with no state between them but the
 * environment, which the second test changes.
 */
#include "platform/win/icon_theme.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

struct IconCase {
  const char* file;  // under the base directory
  const char* name;  // looked up
  bool found;
};

TEST(IconTheme, AnApplicationIconCountsInHicolorOrDirectlyInABaseDirectory) {
  const IconCase cases[] = {
      {"hicolor/48x48/apps/holmvale.png", "holmvale", true},
      {"hicolor/scalable/apps/holmvale.svg", "holmvale", true},
      {"holmvale.xpm", "holmvale", true},  // a pixmaps directory
      {"hicolor/48x48/apps/holmvale.png", "holm", false},
      {"hicolor/48x48/apps/holmvale.ico", "holmvale", false},
      {"hicolor/48x48/mimetypes/holmvale.png", "holmvale", false},
      {"hicolor/48x48/apps/holmvale.png", "48x48/apps/holmvale", false},  // a path is no name
      {"hicolor/48x48/apps/.png", "", false},
  };
  for (const auto& c : cases) {
    // The empty directory is searched first, so a row that finds its icon also shows that the
    // search goes on past a base without it. Both are new for each row, so an earlier row's
    // picture cannot answer.
    hvtest::TempDir base, empty;
    base.WriteFile(c.file, "picture");
    EXPECT_EQ(win::IconThemeHas(c.name, {empty.Path(), base.Path()}), c.found) << c.file << " as " << c.name;
  }
}

TEST(IconTheme, TheBaseDirectoriesFollowTheEnvironment) {
  hvtest::ScopedEnv env;
  env.Set("HOME", "/home/u");
  env.Set("XDG_DATA_HOME", "/data");
  env.Set("XDG_DATA_DIRS", "/opt/share:relative:/usr/share");
  EXPECT_EQ(win::IconBaseDirectoriesFromEnvironment(),
            (std::vector<std::string>{"/home/u/.icons", "/data/icons", "/opt/share/icons", "/usr/share/icons",
                                      "/usr/share/pixmaps"}));
  // Set but empty counts as unset: the data directory falls back to .local/share under HOME and
  // the list to /usr/local/share and /usr/share.
  env.Set("XDG_DATA_DIRS", "");
  env.Set("XDG_DATA_HOME", "");
  EXPECT_EQ(win::IconBaseDirectoriesFromEnvironment(),
            (std::vector<std::string>{"/home/u/.icons", "/home/u/.local/share/icons", "/usr/local/share/icons",
                                      "/usr/share/icons", "/usr/share/pixmaps"}));
}

}  // namespace

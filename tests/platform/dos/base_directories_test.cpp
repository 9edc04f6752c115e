// The freedesktop base directories every settings and data file is placed by.
#include "platform/dos/base_directories.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_env.h"

namespace {

TEST(BaseDirectories, AnAbsoluteVariableElseHomeElseNothing) {
  struct Case {
    const char* variable;  // nullptr: unset
    const char* home;      // nullptr: unset
    std::optional<std::string> config;
  } cases[] = {
      {"/x/conf", "/home/me", "/x/conf"},
      {nullptr, "/home/me", "/home/me/.config"},
      {"relative/conf", "/home/me", "/home/me/.config"},  // a relative value is ignored
      {"", "/home/me", "/home/me/.config"},
      {nullptr, "relative", std::nullopt},                 // so is a relative home
      {nullptr, nullptr, std::nullopt},
      {"/x/conf", nullptr, "/x/conf"},
  };
  for (const Case& c : cases) {
    hvtest::ScopedEnv env;
    c.variable ? env.Set("XDG_CONFIG_HOME", c.variable) : env.Unset("XDG_CONFIG_HOME");
    c.home ? env.Set("HOME", c.home) : env.Unset("HOME");
    env.Unset("XDG_DATA_HOME");
    EXPECT_EQ(dos::ConfigHome(), c.config) << (c.variable ? c.variable : "(unset)");
    const bool absoluteHome = c.home && c.home[0] == '/';
    EXPECT_EQ(dos::DataHome(), absoluteHome ? std::optional<std::string>(std::string(c.home) + "/.local/share")
                                            : std::nullopt);
  }
}

}  // namespace

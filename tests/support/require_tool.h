#pragma once
// Tests that need a tool or a service the setup script provides (CUPS,
// xdotool, qemu, pdftotext...). Where one is missing a test skips, saying
// why; in CI (CI=true) the setup script was meant to provide it, so a
// missing one fails the test with the same reason instead of passing
// silently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace hvtest {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace hvtest

#define HV_REQUIRE(condition, why)                                        \
  do {                                                                    \
    if (!(condition)) {                                                   \
      if (::hvtest::InCi()) FAIL() << "missing in CI: " << (why);         \
      GTEST_SKIP() << (why);                                              \
    }                                                                     \
  } while (0)

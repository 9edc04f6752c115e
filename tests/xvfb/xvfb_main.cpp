// The main of the tests that need a real X server (run under xvfb-run):
// real drag and drop with another program, driven by xdotool.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "support/private_home.h"

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("no X display: nothing to test here\n");
    return 0;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  hvtest::PrivateHome home;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The main of every widget test binary: one QApplication on the offscreen
// platform, in a private home.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/private_home.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  hvtest::PrivateHome home;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

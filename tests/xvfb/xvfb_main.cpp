// The main of the tests that need a real X server (run under xvfb-run):
// real drag and drop with another program, driven by xdotool.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("no X display: nothing to test here\n");
    return 0;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  std::string home = (std::filesystem::temp_directory_path() / "hvtest-home-XXXXXX").string();
  if (mkdtemp(home.data())) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return result;
}

// The main window under a real window manager: bursts of resizes always end
// at a whole number of columns, and the window the X server shows is the
// size the program laid out (a window wider than the program believes
// shows an unpainted black strip at its right).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "desktop_peer.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/win/system_info.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

// The X server's own idea of a window's place and size (xwininfo), not Qt's.
QRect ServerGeometry(WId window) {
  QProcess info;
  info.start("xwininfo", {"-id", QString::number(window)});
  if (!info.waitForFinished(5000)) return {};
  QRect r;
  for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n')) {
    const QString t = line.trimmed();
    const auto value = [&](const char* key) { return t.mid(int(strlen(key))).trimmed().toInt(); };
    if (t.startsWith("Absolute upper-left X:")) r.moveLeft(value("Absolute upper-left X:"));
    if (t.startsWith("Absolute upper-left Y:")) r.moveTop(value("Absolute upper-left Y:"));
    if (t.startsWith("Width:")) r.setWidth(value("Width:"));
    if (t.startsWith("Height:")) r.setHeight(value("Height:"));
  }
  return r;
}

QSize ServerSize(WId window) { return ServerGeometry(window).size(); }

bool WindowManagerRunning() {
  QProcess prop;
  prop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
  return prop.waitForFinished(5000) && prop.readAllStandardOutput().contains("window id");
}

class WindowResize : public ::testing::Test {
 protected:
  void SetUp() override {
    HV_REQUIRE(hvtest::HaveXdotool() && !QStandardPaths::findExecutable("openbox").isEmpty() &&
                   !QStandardPaths::findExecutable("xwininfo").isEmpty(),
               "openbox, xdotool and xwininfo are needed");
    wm_.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(wm_.waitForStarted());
    ASSERT_TRUE(hvtest::WaitUntil(WindowManagerRunning)) << "the window manager never came up";
    dir_.MakeDir("root/home");
    dir_.MakeDir("prog");
    win::SetProgramDirectory(dir_ / "prog");
    dos_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(dir_ / "root"));
  }
  void TearDown() override {
    form_.reset();
    win::SetProgramDirectory("");
    if (wm_.state() != QProcess::NotRunning) {
      wm_.terminate();
      wm_.waitForFinished(5000);
    }
  }

  hvtest::TempDir dir_;
  QProcess wm_;
  std::unique_ptr<dos::ScopedDosSystem> dos_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowResize, TheWindowShowsAndEndsEveryBurstOfResizesOnWholeColumns) {
  form_ = std::make_unique<TForm1>();
  form_->show();
  // The X server's width, Qt's, the client area's and the columns agree.
  const auto settled = [&] {
    const int w = ServerSize(form_->winId()).width();
    return form_->isVisible() && (w - 26) % 154 == 0 && w == form_->width() && form_->ClientWidth() == w &&
           form_->BrowsePanel1->GetColumns() == (w - 26) / 154;
  };
  const auto describe = [&] {
    return "window " + std::to_string(ServerSize(form_->winId()).width()) + ", Qt " +
           std::to_string(form_->width()) + ", columns " + std::to_string(form_->BrowsePanel1->GetColumns());
  };
  ASSERT_TRUE(hvtest::WaitUntil(settled, 15000)) << "as shown: " << describe();
  const QString id = QString::number(form_->winId());
  for (int burst = 0; burst < 8; ++burst) {
    SCOPED_TRACE("burst " + std::to_string(burst));
    // Another client (as a window manager's drag does) resizes the window
    // several times in quick succession, without waiting for the program.
    std::vector<std::unique_ptr<QProcess>> resizes;
    for (int i = 0; i < 6; ++i) {
      const int w = 420 + (burst * 97 + i * 61) % 560;
      resizes.push_back(std::make_unique<QProcess>());
      resizes.back()->start("xdotool", {"windowsize", id, QString::number(w), QString::number(430 + i * 7)});
    }
    for (auto& r : resizes) ASSERT_TRUE(r->waitForFinished(10000));
    ASSERT_TRUE(hvtest::WaitUntil(settled, 15000)) << describe();
  }
}

}  // namespace

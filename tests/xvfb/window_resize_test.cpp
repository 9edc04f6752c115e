// The main window under a real window manager: bursts of resizes always end
// at a whole number of columns, with every pixel of the window painted.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "desktop_peer.h"
#include "main/Main4.h"
#include "platform/dos/dos_system.h"
#include "platform/win/system_info.h"
#include "support/temp_dir.h"

namespace {

// The X server's own idea of a window's size (xwininfo), not Qt's.
QSize ServerSize(WId window) {
  QProcess info;
  info.start("xwininfo", {"-id", QString::number(window)});
  if (!info.waitForFinished(5000)) return {};
  QSize size;
  for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n')) {
    const QString t = line.trimmed();
    if (t.startsWith("Width:")) size.setWidth(t.mid(6).trimmed().toInt());
    if (t.startsWith("Height:")) size.setHeight(t.mid(7).trimmed().toInt());
  }
  return size;
}

bool WindowManagerRunning() {
  QProcess prop;
  prop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
  return prop.waitForFinished(5000) && prop.readAllStandardOutput().contains("window id");
}

class WindowResize : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hvtest::HaveXdotool() || QStandardPaths::findExecutable("openbox").isEmpty() ||
        QStandardPaths::findExecutable("xwininfo").isEmpty())
      GTEST_SKIP() << "openbox, xdotool and xwininfo are needed";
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

  // Columns of the window's client area, on the screen itself, that are
  // black from top to bottom: an unpainted strip (text and lines are never
  // a whole column).
  int BlackColumns() {
    QWidget* client = form_->Client();
    const QPoint at = client->mapToGlobal(QPoint(0, 0));
    const QSize server = ServerSize(form_->winId());
    const int menu = client->mapTo(form_.get(), QPoint(0, 0)).y();
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), server.width(), server.height() - menu)
                            .toImage();
    int columns = 0;
    for (int x = 0; x < shot.width(); ++x) {
      int y = 0;
      while (y < shot.height() && shot.pixel(x, y) == qRgb(0, 0, 0)) ++y;
      columns += y == shot.height();
    }
    return columns;
  }

  hvtest::TempDir dir_;
  QProcess wm_;
  std::unique_ptr<dos::ScopedDosSystem> dos_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowResize, BurstsOfResizesEndOnWholeColumnsFullyPainted) {
  form_ = std::make_unique<TForm1>();
  form_->show();
  ASSERT_TRUE(hvtest::WaitUntil([&] { return form_->isVisible() && (ServerSize(form_->winId()).width() - 26) % 154 == 0; }))
      << ServerSize(form_->winId()).width() << " Qt " << form_->width() << " client " << form_->ClientWidth();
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
    const auto settled = [&] {
      const int w = ServerSize(form_->winId()).width();
      return (w - 26) % 154 == 0 && w == form_->width() && form_->ClientWidth() == w &&
             form_->BrowsePanel1->GetColumns() == (w - 26) / 154;
    };
    ASSERT_TRUE(hvtest::WaitUntil(settled, 15000))
        << "window " << ServerSize(form_->winId()).width() << ", Qt " << form_->width() << ", columns "
        << form_->BrowsePanel1->GetColumns();
    // A strip newly shown is painted a moment later; one left unpainted stays.
    EXPECT_TRUE(hvtest::WaitUntil([&] { return BlackColumns() == 0; }, 5000)) << BlackColumns() << " black columns";
  }
}

}  // namespace

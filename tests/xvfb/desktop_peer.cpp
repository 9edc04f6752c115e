/*
 * Runs a second program beside a Qt test and drags to it with the real pointer. DesktopPeer starts
 * the program named by HV_PEER and uses WaitUntil to collect output until a ready line gives its
 * window. StartPointerDrag only launches xdotool, so the caller must keep spinning events
 * afterwards.
 */
#include "desktop_peer.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>

namespace hvtest {

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (pred()) return true;
    QThread::msleep(10);
  }
  // Catches a condition met during the last sleep.
  return pred();
}

DesktopPeer::DesktopPeer(const QStringList& args) {
  QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    const int at = output_.indexOf("ready ");
    // Output may come in pieces, so parsing waits for the newline: "ready 10 20 300 200" gives a
    // 300 by 200 window at 10,20.
    if (!ready_ && at >= 0 && output_.indexOf('\n', at) > at) {
      const QStringList f = output_.mid(at + 6, output_.indexOf('\n', at) - at - 6).split(' ');
      if (f.size() == 4) {
        geometry_ = QRect(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
        ready_ = true;
      }
    }
  });
  process_.start(QString::fromLocal8Bit(std::getenv("HV_PEER")), args);
  WaitUntil([this] { return ready_; });
}

DesktopPeer::~DesktopPeer() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(2000);
  }
}

bool HaveXdotool() { return !QStandardPaths::findExecutable("xdotool").isEmpty(); }

void StartPointerDrag(QPoint from, QPoint to) {
  QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                   "mousedown", "1", "sleep", "0.2"};
  const int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    // Step 12 of 12 lands exactly on `to`.
    const QPoint p = from + (to - from) * i / steps;
    args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.05";
  }
  args << "sleep" << "0.4" << "mouseup" << "1";
  QProcess::startDetached("xdotool", args);
}

}  // namespace hvtest

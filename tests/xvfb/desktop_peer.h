#pragma once
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <functional>

namespace hvtest {

// Spins the event loop until pred holds or timeoutMs passed.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

// Another program on the display (tests/peers/xdnd_peer), started with the
// given arguments; Geometry() is its window on the screen once ready.
class DesktopPeer {
 public:
  explicit DesktopPeer(const QStringList& args);
  ~DesktopPeer();
  bool Ready() const { return ready_; }
  QRect Geometry() const { return geometry_; }
  QString Output() const { return output_; }
  bool Finished() const { return process_.state() == QProcess::NotRunning; }

 private:
  QProcess process_;
  QRect geometry_;
  QString output_;
  bool ready_ = false;
};

// Plays a left-button drag with the real pointer (XTest through xdotool):
// press at `from`, move there in steps, release at `to`. Returns at once;
// the events arrive while the caller spins the event loop.
void StartPointerDrag(QPoint from, QPoint to);
bool HaveXdotool();

}  // namespace hvtest

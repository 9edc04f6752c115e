#pragma once
#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace vcl {

// A small picture the user drags up or down (a dimple): it shows the
// vertical-resize cursor and hands its mouse events, in its own
// coordinates, to whoever owns it.
class TGrip : public QLabel {
 public:
  explicit TGrip(QWidget* parent) : QLabel(parent) { setCursor(Qt::SizeVerCursor); }

  std::function<void(QPoint)> OnMouseDown, OnMouseMove, OnMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* e) override { Report(OnMouseDown, e); }
  void mouseMoveEvent(QMouseEvent* e) override { Report(OnMouseMove, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Report(OnMouseUp, e); }

 private:
  static void Report(const std::function<void(QPoint)>& handler, QMouseEvent* e) {
    if (handler) handler(e->position().toPoint());
  }
};

}  // namespace vcl

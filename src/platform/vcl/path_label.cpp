/*
 * Keeps the full path apart from the shown text and cuts it afresh whenever the path, the label's
 * size or the font changes.
 */
#include "platform/vcl/path_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace vcl {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  // A name is never markup.
  setTextFormat(Qt::PlainText);
}

void PathLabel::SetPath(const QString& path) {
  path_ = path;
  Elide();
}

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void PathLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Elide();
}

void PathLabel::Elide() {
  const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, contentsRect().width());
  setText(shown);
  // An empty tooltip shows nothing, so a path that fits whole has none.
  setToolTip(shown == path_ ? QString() : path_);
}

}  // namespace vcl

/*
 * Paints a flat coloured rectangle, then the bevel, then one line of text kept clear of the bevel.
 * The setters store a value and call update(), so painting happens later in the event loop and
 * several changes can merge into one repaint.
 */
#include "platform/vcl/panel.h"

#include <QPainter>

#include "platform/vcl/look.h"

namespace vcl {

TPanel::TPanel(QWidget* parent) : QFrame(parent), color_(clSilver()) {
  setFrameShape(QFrame::NoFrame);
  // paintEvent fills the whole rectangle itself, so Qt need not fill the background first.
  setAutoFillBackground(false);
}

void TPanel::SetBevelOuter(TBevel bevel) {
  bevelOuter_ = bevel;
  update();
}

void TPanel::SetBevelWidth(int width) {
  bevelWidth_ = width < 1 ? 1 : width;
  update();
}

void TPanel::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void TPanel::SetCaption(const QString& text) {
  if (caption_ == text) return;
  caption_ = text;
  update();
}

void TPanel::SetCaptionAlignment(Qt::Alignment a) {
  captionAlignment_ = a;
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color_);
  int inset = 0;
  if (bevelOuter_ != bvNone) {
    DrawBevel(p, rect(), bevelOuter_ == bvLowered, bevelWidth_);
    inset = bevelWidth_;
  }
  if (!caption_.isEmpty()) {
    p.setPen(Qt::black);
    p.setFont(font());
    // With a bevel 2 wide the text area starts 5 pixels in from the left; without a bevel, 3.
    p.drawText(rect().adjusted(inset + 3, inset, -inset - 3, -inset), int(captionAlignment_) | Qt::TextSingleLine,
               caption_);
  }
}

void DrawBevel(QPainter& p, const QRect& rect, bool lowered, int width) {
  const QColor dark(128, 128, 128), light(255, 255, 255);
  const QColor topLeft = lowered ? dark : light, bottomRight = lowered ? light : dark;
  QRect r = rect.adjusted(0, 0, -1, -1);
  for (int i = 0; i < width; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the bottom and right colour takes the two corners it shares with the first
    // pair of lines.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    r.adjust(1, 1, -1, -1);
  }
}

}  // namespace vcl

#pragma once
#include <QColor>
#include <QFrame>

namespace vcl {

// The class library's TPanel: a silver rectangle with an optional outer
// bevel drawn in the Win3.x manner (one-pixel lines, `BevelWidth` of them:
// dark grey and white). Children are placed by their owner in absolute
// coordinates; the panel never lays them out itself.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  enum TBevel { bvNone, bvLowered, bvRaised };

  explicit TPanel(QWidget* parent = nullptr);

  TBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevel bevel);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  // A line of text centred in the panel (empty: none), as a status field shows it.
  void SetCaption(const QString& text);
  QString Caption() const { return caption_; }
  // Caption alignment (left with a small indent by default).
  void SetCaptionAlignment(Qt::Alignment a);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBevel bevelOuter_ = bvNone;
  int bevelWidth_ = 1;
  QColor color_;
  QString caption_;
  Qt::Alignment captionAlignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// Draws a Win3.x bevel of `width` lines inside rect.
void DrawBevel(class QPainter& p, const QRect& rect, bool lowered, int width);

}  // namespace vcl

/*
 * Implements a horizontal bar that is dragged up and down by a grip and snaps to a grid on
 * release. The grip's mouse events drive it: a press records GrabY, moves shift the bar and raise
 * OnGrow, and the release picks the final top and raises OnGrowDone.
 */
#include "icons/resizer.h"

#include "platform/vcl/look.h"

TResizer::TResizer(QWidget* owner) : vcl::TPanel(owner) {
  SetBevelOuter(bvNone);
  DimpleBMP = vcl::StockPixmap(vcl::Picture::Dimple, 32);
  DragLine = new vcl::TPanel(this);
  DragLine->SetBevelOuter(bvLowered);
  DragLine->SetBevelWidth(1);
  DragLine->hide();
  Loaded();
}

TResizer::~TResizer() = default;

void TResizer::Loaded() {
  Dimple = new vcl::TGrip(this);
  Dimple->OnMouseDown = [this](QPoint p) { DimpleMouseDown(p.y()); };
  Dimple->OnMouseMove = [this](QPoint p) { DimpleMouseMove(p.y()); };
  Dimple->OnMouseUp = [this](QPoint) { DimpleMouseUp(); };
  Dimple->setPixmap(DimpleBMP);
  Dimple->setGeometry(width() / 2 - 14, 2, 32, 10);
  Dimple->show();
}

int TResizer::ParentHeight() const { return parentWidget() ? parentWidget()->height() : height(); }

void TResizer::DimpleMouseDown(int Y) {
  Dragging = true;
  GrabY = Y;
  DragLine->setGeometry(0, height() - 2, width(), 2);
  DragLine->show();
}

void TResizer::DimpleMouseMove(int Y) {
  if (!Dragging) return;
  const int h = height();
  int t = y() + Y - GrabY;
  if (t < 0) t = 0;
  if (t > ParentHeight() - h - 18) t = ParentHeight() - h - 18;
  move(x(), t);
  DoGrow(this, t + h);
}

void TResizer::DimpleMouseUp() {
  DragLine->hide();
  Dragging = false;
  const int h = height();
  int a = y();
  if (a < 3) a = 3;
  // Rounds to the nearest multiple of 56: 83 gives 83 - 55 + 28 = 56, and 84 gives 84 - 0 + 28 =
  // 112. The limit below can break the multiple, so the remainder is cut off again before the 3 is
  // added.
  a = a - ((a + 28) % 56) + 28;
  if (a > ParentHeight() - h - 16) a = ParentHeight() - h - 16;
  a = a - (a % 56);
  move(x(), a + 3);
  DoGrowDone(this, y() + h);
}

void TResizer::DoGrow(QObject* Owner, int GrowPos) {
  if (OnGrow) OnGrow(Owner, GrowPos);
}

void TResizer::DoGrowDone(QObject* Owner, int GrowPos) {
  if (OnGrowDone) OnGrowDone(Owner, GrowPos);
}

void TResizer::SetDimpleBMP(const QPixmap& picture) {
  DimpleBMP = picture;
  if (Dimple) Dimple->setPixmap(picture);
}

void TResizer::SetBarWidth(int Width) {
  resize(Width, height());
  const int h = height();
  Dimple->move(Width / 2 - 14, (h - Dimple->height()) / 2);
  if (DragLine->isVisible()) DragLine->setGeometry(0, h - 2, Width, 2);
  if (y() > ParentHeight() - h - 16) {
    // With a limit of 200, 197 % 56 is 29 and the top becomes 171, which is 56 * 3 + 3. The second
    // modulo keeps the remainder positive when the limit is below 3.
    const int l = ParentHeight() - h - 16;
    // The largest top of the form 56·k + 3 not above l (never above the first row).
    int top = l - (((l - 3) % 56) + 56) % 56;
    if (top < 3) top = 3;
    move(x(), top);
    DoGrowDone(this, y() + h);
  }
}

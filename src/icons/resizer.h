#pragma once
#include <QPixmap>

#include "platform/vcl/grip.h"
#include "platform/vcl/panel.h"
#include "fileops/icon_kinds.h"

// The bar between the shelf and the path panel. Dragging its dimple moves
// it (OnGrow at every step); on release it snaps to a top of 56·k + 3, so
// the shelf above is k whole rows, and raises OnGrowDone. GrowPos is
// always the bar's bottom edge in the parent's client area.
class TResizer : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TResizer(QWidget* owner);
  ~TResizer() override;

  virtual void Loaded();
  virtual void DimpleMouseDown(int Y);
  virtual void DimpleMouseMove(int Y);
  virtual void DimpleMouseUp();
  virtual void DoGrow(QObject* Owner, int GrowPos);
  virtual void DoGrowDone(QObject* Owner, int GrowPos);
  virtual void SetDimpleBMP(const QPixmap& picture);
  // Takes the width, re-centres the dimple, and moves the bar up (raising
  // OnGrowDone) when the parent has become too short for its position.
  virtual void SetBarWidth(int Width);

  bool Dragging = false;
  int GrabY = 0;
  vcl::TGrip* Dimple = nullptr;
  vcl::TPanel* DragLine = nullptr;
  TGrowEvent OnGrow;
  TGrowEvent OnGrowDone;
  QPixmap DimpleBMP;

 private:
  int ParentHeight() const;
};

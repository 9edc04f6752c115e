#pragma once
#include <QLabel>
#include <QPixmap>
#include <string>
#include <vector>

#include "platform/vcl/drag_drop.h"
#include "platform/vcl/grip.h"
#include "platform/vcl/panel.h"
#include "fileops/icon_kinds.h"

class TFileIcon2;
class TIniFile;
class TShelf;

// One 98 x 56 cell of the shelf, holding at most one icon (its only child,
// at 1, 1). An empty slot takes a copy of an icon dragged onto it and
// builds an icon from files another program drops on it; an occupied slot
// takes neither. Its icon does not stay behind when dragged (CopyIcon
// false): the drag takes it away, and the slot keeps it as a hidden child
// until it comes back or the slot gets another icon.
class TDropPanel : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TDropPanel(QWidget* owner);

  TIconClickEvent OnIconClick;  // (the icon, its path, its names list)
  TDirUpdateEvent OnDirUpdate;  // (this slot, the changed directory)

  virtual void IconDirUpdated(QObject* Sender, const std::string& Dir);
  // Drops of other programs' files are taken while the slot is empty.
  virtual void AcceptDrops();
  virtual void RejectDrops();
  // The slot's block: one record with Int1 0 for an empty slot (which lets
  // go of a hidden child); for an icon Int1 1 and the icon's own records.
  virtual void SaveState(TIniFile& Ini);
  virtual void LoadState(TIniFile& Ini);
  // Makes Icon the slot's child at (Left, Top), in place of any other, with
  // its events routed through the slot; the slot then refuses drops.
  virtual void AddIcon(TFileIcon2* Icon, int Left, int Top);
  virtual bool GetHasIcon() const { return HasIcon; }

  // The slot's child: its visible icon (HasIcon), a hidden icon dragged
  // away, or null.
  TFileIcon2* Icon() const { return icon_; }
  vcl::DropTarget* Drop() const { return drop_; }

  // Builds the slot's icon from other programs' files (host paths), as a
  // drop of them does: one file, one directory, a drive's root, or several
  // entries taken to lie in the last one's directory. Names are taken
  // whole; paths no drive holds are left out. False (nothing changed) when
  // the slot has an icon or no path is on a drive.
  bool FilesDropped(const std::vector<std::string>& hostPaths);

  bool HasIcon = false;

 private:
  void SlotDragOver(QWidget* Source, bool& Accept);
  void SlotDragDrop(QWidget* Source);
  void IconClicked(QObject* Sender);
  void IconRemoved(QObject* Sender);
  void FreeChild();

  TFileIcon2* icon_ = nullptr;
  vcl::DropTarget* drop_;
};

// The strip of slots along the top of the main window: rows of 56 pixels,
// columns of 98 pixels or more (spare width is spread over the columns).
// The grid only grows while the program runs, to at most 50 x 50 slots;
// slots that do not fit are hidden, not freed, and the edge mark at the
// right shows while a hidden column holds an icon. A shelf with its dimple
// on can be grown by dragging it (OnGrow); the main window's shelf has the
// dimple and the separator off and is sized by the resizer.
class TShelf : public vcl::TPanel {
  Q_OBJECT
 public:
  static constexpr int SlotWidth = 98, SlotHeight = 56, MaxRows = 50, MaxCols = 50;

  explicit TShelf(QWidget* owner);
  ~TShelf() override;

  virtual void Loaded();
  virtual void DimpleMouseDown(int X, int Y);
  virtual void DimpleMouseMove(int X, int Y);
  virtual void DimpleMouseUp(int X, int Y);
  virtual void DoGrow(QObject* Owner, int GrowPos);
  virtual void SetSeperatorOn(bool Value);
  virtual void SetDimpleOn(bool Value);
  virtual void IconDirUpdated(QObject* Sender, const std::string& Dir);
  virtual TDropPanel* NewSlot();
  // Re-flows the slots for the given width and the shelf's current height.
  virtual void Arrange(int Width);
  // The shelf block: a header record (Int1 the highest row, Int2 the
  // highest column holding an icon, taken separately), then every cell of
  // that rectangle row by row; LoadState reads it back and re-arranges.
  virtual void SaveState(TIniFile& Ini);
  virtual void LoadState(TIniFile& Ini);

  TIconClickEvent OnIconClick;  // (the icon, its path, its names list)
  TDirUpdateEvent OnDirUpdate;  // (this shelf, the changed directory)
  TGrowEvent OnGrow;            // (this shelf, its bottom edge)

  bool Growing = false;
  int GrowStartY = 0;
  QPixmap DimpleBMP;
  void SetDimpleBMP(const QPixmap& picture);
  bool SeperatorOn() const { return seperatorOn_; }
  bool DimpleOn() const { return dimpleOn_; }
  QLabel* Dimple() const { return dimple_; }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // The slot at (row, column), both from 1; nullptr when not created.
  TDropPanel* Slot(int row, int column) const;
  bool EdgeMarkShown() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void EnsureGrid(int rows, int cols);
  void PlaceDimple();
  void PlaceBars();

  int rows_ = 0, cols_ = 0;
  std::vector<std::vector<TDropPanel*>> slots_;  // [row - 1][column - 1]
  vcl::TGrip* dimple_ = nullptr;
  vcl::TPanel* separator_ = nullptr;
  vcl::TPanel* edgeMark_ = nullptr;
  bool seperatorOn_ = false, dimpleOn_ = false;
};

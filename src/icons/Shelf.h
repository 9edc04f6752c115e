#pragma once
#include <string>
#include <vector>

#include "browse/Bropanel.h"
#include "icons/icon_events.h"
#include "platform/vcl/panel.h"

class TIniFile;

// What a shelf slot's icon stands for, as its records in the settings file
// hold it: path, names list, count and kind.
struct TShelfIconContents {
  std::string Path;
  std::string Names;
  int NumSelect = 0;
  IconKindType Kind = ikFile;
};

// One 98 x 56 cell of the shelf, holding at most one icon.
class TDropPanel : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TDropPanel(QWidget* owner);

  TIconClickEvent OnIconClick;
  TDirUpdateEvent OnDirUpdate;

  virtual void IconDirUpdated(QObject* Sender, const std::string& Dir);
  virtual void AcceptDrops();
  virtual void RejectDrops();
  // The slot's block: one record with Int1 0 for an empty slot; for an icon
  // Int1 1, Int4 text length + 1, Int5 chunk count, Str1 path, Int6 count,
  // Byte6 kind, then the text's chunk records.
  virtual void SaveState(TIniFile& Ini);
  virtual void LoadState(TIniFile& Ini);
  virtual bool GetHasIcon() const { return HasIcon; }

  // The icon the slot holds (HasIcon set).
  const TShelfIconContents& Contents() const { return contents_; }
  void SetContents(const TShelfIconContents& contents);
  void RemoveIcon();

  bool HasIcon = false;

 private:
  TShelfIconContents contents_;
};

// The strip of slots along the top of the main window: rows of 56 pixels,
// columns of at least 98. The grid only grows while the program runs;
// slots that do not fit are hidden, and the edge mark at the right shows
// while a hidden column holds an icon.
class TShelf : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TShelf(QWidget* owner);
  ~TShelf() override;

  virtual void Loaded();
  virtual void DoGrow(QObject* Owner, int GrowPos);
  virtual void SetSeperatorOn(bool Value);
  virtual void SetDimpleOn(bool Value);
  virtual void IconDirUpdated(QObject* Sender, const std::string& Dir);
  virtual TDropPanel* NewSlot();
  // Re-flows the slots for the given width and the shelf's current height.
  virtual void Arrange(int Width);
  // The shelf block: a header record (Int1 rows, Int2 columns in use), then
  // every slot of that grid row by row.
  virtual void SaveState(TIniFile& Ini);
  virtual void LoadState(TIniFile& Ini);

  TIconClickEvent OnIconClick;
  TDirUpdateEvent OnDirUpdate;
  TGrowEvent OnGrow;

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // The slot at (row, column), both from 1; nullptr when not created.
  TDropPanel* Slot(int row, int column) const;
  bool EdgeMarkShown() const;

 private:
  void EnsureGrid(int rows, int cols);

  int rows_ = 0, cols_ = 0;
  std::vector<std::vector<TDropPanel*>> slots_;  // [row - 1][column - 1]
  vcl::TPanel* separator_ = nullptr;
  vcl::TPanel* edgeMark_ = nullptr;
  bool seperatorOn_ = false, dimpleOn_ = false;
  int width_ = 0;
};

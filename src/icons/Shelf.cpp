/*
 * Holds a grid of icon slots that can be laid out for any width and stored in the settings file.
 * TShelf creates TDropPanel slots as the grid grows, forwards their events to its own handlers and
 * lets Arrange decide which are visible. Saving and loading walk the slots in the same row by row
 * order with a record for each, so the two sides have to change together.
 */
#include "icons/Shelf.h"

#include <algorithm>

#include "settings/Inifile.h"

constexpr int kSlotWidth = 98, kSlotHeight = 56;
constexpr std::size_t kPathFieldLimit = 255;

TDropPanel::TDropPanel(QWidget* owner) : vcl::TPanel(owner) {
  // Stays hidden until TShelf::Arrange gives it a place.
  hide();
  resize(kSlotWidth, kSlotHeight);
  SetBevelOuter(bvNone);
  AcceptDrops();
}

void TDropPanel::IconDirUpdated(QObject*, const std::string& Dir) {
  if (OnDirUpdate) OnDirUpdate(this, Dir);
}

void TDropPanel::AcceptDrops() { setAcceptDrops(true); }

void TDropPanel::RejectDrops() { setAcceptDrops(false); }

void TDropPanel::SetContents(const TShelfIconContents& contents) {
  contents_ = contents;
  HasIcon = true;
  // A filled slot refuses further drops; RemoveIcon opens it again.
  RejectDrops();
}

void TDropPanel::RemoveIcon() {
  contents_ = {};
  HasIcon = false;
  AcceptDrops();
}

void TDropPanel::SaveState(TIniFile& Ini) {
  TIniRec& r = Ini.IniRec;
  if (!HasIcon) {
    r.Int1 = 0;
    // An empty slot still writes its record, or loading would give the next slot's icon to this
    // one.
    Ini.WriteRec();
    return;
  }
  r.Int1 = 1;
  r.Int4 = int(contents_.Names.size()) + 1;
  r.Int5 = ChunkCount(contents_.Names.size());
  // A path over 255 characters is stored as empty and not cut, since a cut path would name another
  // place.
  r.Str1 = contents_.Path.size() <= kPathFieldLimit ? contents_.Path : std::string();
  r.Int6 = contents_.NumSelect;
  r.Byte6 = contents_.Kind;
  Ini.WriteRec();
  WriteTextChunks(Ini, contents_.Names);
}

void TDropPanel::LoadState(TIniFile& Ini) {
  Ini.ReadRec();
  const TIniRec& r = Ini.IniRec;
  if (r.Int1 == 0) {
    RemoveIcon();
    return;
  }
  TShelfIconContents c;
  c.Path = r.Str1.str();
  c.NumSelect = r.Int6;
  // A kind outside the known range falls back to a file.
  c.Kind = r.Byte6 <= ikBlank ? IconKindType(r.Byte6) : ikFile;
  // Copied out before the chunks are read, because r refers to the one record buffer inside Ini.
  const int allocated = r.Int4, chunks = r.Int5;
  c.Names = ReadTextChunks(Ini, allocated, chunks);
  SetContents(c);
}

TShelf::TShelf(QWidget* owner) : vcl::TPanel(owner) {
  SetBevelOuter(bvNone);
  separator_ = new vcl::TPanel(this);
  separator_->SetBevelOuter(bvLowered);
  separator_->SetBevelWidth(2);
  separator_->hide();
  edgeMark_ = new vcl::TPanel(this);
  edgeMark_->SetBevelOuter(bvLowered);
  edgeMark_->SetBevelWidth(2);
  edgeMark_->hide();
  Loaded();
}

TShelf::~TShelf() = default;

void TShelf::Loaded() {
  separator_->setGeometry(0, height() - 4, width(), 4);
  edgeMark_->setGeometry(width() - 4, 0, 4, height());
}

void TShelf::DoGrow(QObject* Owner, int GrowPos) {
  if (OnGrow) OnGrow(Owner, GrowPos);
}

void TShelf::SetSeperatorOn(bool Value) {
  seperatorOn_ = Value;
  separator_->setVisible(Value);
}

void TShelf::SetDimpleOn(bool Value) { dimpleOn_ = Value; }

void TShelf::IconDirUpdated(QObject*, const std::string& Dir) {
  if (OnDirUpdate) OnDirUpdate(this, Dir);
}

TDropPanel* TShelf::NewSlot() {
  auto* slot = new TDropPanel(this);
  // The shelf's handler is looked up when the click comes, so it may be set after the slot was
  // made.
  slot->OnIconClick = [this](QObject* s, const std::string& p, const std::string& sel) {
    if (OnIconClick) OnIconClick(s, p, sel);
  };
  slot->OnDirUpdate = [this](QObject* s, const std::string& d) { IconDirUpdated(s, d); };
  slot->AcceptDrops();
  return slot;
}

// Also returns nullptr inside the grid where no slot was made, as rows can differ in length.
TDropPanel* TShelf::Slot(int row, int column) const {
  if (row < 1 || column < 1 || row > int(slots_.size())) return nullptr;
  const auto& line = slots_[std::size_t(row - 1)];
  return column <= int(line.size()) ? line[std::size_t(column - 1)] : nullptr;
}

void TShelf::EnsureGrid(int rows, int cols) {
  if (int(slots_.size()) < rows) slots_.resize(std::size_t(rows));
  for (int r = 1; r <= rows; ++r) {
    auto& line = slots_[std::size_t(r - 1)];
    if (int(line.size()) < cols) line.resize(std::size_t(cols), nullptr);
    for (int c = 1; c <= cols; ++c) {
      // Existing slots are kept with their icons; only the gaps are filled.
      if (line[std::size_t(c - 1)]) continue;
      TDropPanel* slot = NewSlot();
      slot->move(slot->x(), kSlotHeight * (r - 1));
      line[std::size_t(c - 1)] = slot;
    }
  }
}

bool TShelf::EdgeMarkShown() const { return !edgeMark_->isHidden(); }

void TShelf::Arrange(int Width) {
  width_ = Width;
  resize(Width, height());
  separator_->setGeometry(0, height() - 4, Width, 4);
  edgeMark_->setGeometry(Width - 4, 0, 4, height());
  // Four pixels are kept for the edge mark. A width of 500 leaves 496, which fits 5 columns with 6
  // pixels over, so each becomes 99 wide. At least one column is assumed, which also keeps the
  // next division from dividing by zero.
  const int fitCols = std::max(1, (Width - 4) / kSlotWidth);
  const int fitRows = height() / kSlotHeight;
  const int spare = ((Width - 4) - fitCols * kSlotWidth) / fitCols;
  // Runs while rows_ and cols_ still describe the earlier layout, to hide what no longer fits.
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= cols_; ++c)
      if (TDropPanel* slot = Slot(r, c); slot && (r > fitRows || c > fitCols)) slot->hide();
  cols_ = std::max(cols_, fitCols);
  rows_ = std::max(rows_, fitRows);
  EnsureGrid(rows_, cols_);
  for (int r = 1; r <= fitRows; ++r) {
    for (int c = 1; c <= fitCols; ++c) {
      TDropPanel* slot = Slot(r, c);
      slot->setGeometry((kSlotWidth + spare) * (c - 1), kSlotHeight * (r - 1), kSlotWidth + spare, kSlotHeight);
      slot->show();
    }
  }
  // Only columns past the right edge count here; an icon in a hidden row of a fitting column does
  // not bring up the mark.
  bool hiddenIcon = false;
  for (int r = 1; r <= rows_; ++r)
    for (int c = fitCols + 1; c <= cols_; ++c)
      if (TDropPanel* slot = Slot(r, c); slot && slot->HasIcon) hiddenIcon = true;
  edgeMark_->setVisible(hiddenIcon);
  edgeMark_->raise();
}

void TShelf::SaveState(TIniFile& Ini) {
  int usedRows = 0, usedCols = 0;
  for (int r = 1; r <= int(slots_.size()); ++r)
    for (int c = 1; c <= int(slots_[std::size_t(r - 1)].size()); ++c)
      if (TDropPanel* slot = Slot(r, c); slot && slot->HasIcon) {
        usedRows = std::max(usedRows, r);
        usedCols = std::max(usedCols, c);
      }
  // The stored grid is the smallest one from the top left corner that covers all icons: icons at
  // row 1, column 3 and row 2, column 1 give 2 by 3, so six slots are written.
  Ini.IniRec.Int1 = usedRows;
  Ini.IniRec.Int2 = usedCols;
  Ini.WriteRec();
  for (int r = 1; r <= usedRows; ++r) {
    for (int c = 1; c <= usedCols; ++c) {
      if (TDropPanel* slot = Slot(r, c)) {
        slot->SaveState(Ini);
      } else {
        // A gap in the grid is written like an empty slot, to keep the records in step.
        Ini.IniRec.Int1 = 0;
        Ini.WriteRec();
      }
    }
  }
}

void TShelf::LoadState(TIniFile& Ini) {
  Ini.ReadRec();
  // A damaged header must not make the grid absurdly large; the file holds
  // at most a screen's worth of slots.
  const int rows = std::clamp(int(Ini.IniRec.Int1), 0, 200), cols = std::clamp(int(Ini.IniRec.Int2), 0, 200);
  rows_ = std::max(rows_, rows);
  cols_ = std::max(cols_, cols);
  // Has to come before the loop, which uses each slot without a null check.
  EnsureGrid(rows, cols);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) Slot(r, c)->LoadState(Ini);
  // Before the first Arrange width_ is 0, so the widget's own width is used.
  Arrange(width_ > 0 ? width_ : width());
}

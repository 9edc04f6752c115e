/*
 * Keeps icons in a grid of drop slots and saves and restores that grid as a sequence of records. A
 * slot has two pieces of state: icon_ is the child it owns, while HasIcon says whether that child
 * counts as present, so a dragged-away icon can be owned and absent at once. Clicks and directory
 * changes pass from icon to slot to shelf. Arrange decides which slots are shown and has to run
 * after the width, the height or the loaded contents change.
 */
#include "icons/shelf.h"

#include <QMouseEvent>
#include <algorithm>

#include "fileops/file_helpers.h"
#include "icons/file_icon.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/look.h"
#include "settings/ini_file.h"

namespace {

constexpr int kSlotWidth = TShelf::SlotWidth, kSlotHeight = TShelf::SlotHeight;
constexpr int kDimpleWidth = 12, kDimpleHeight = 10, kBarThickness = 4;

bool IsDriveRoot(const std::string& dosPath) { return dosPath.size() == 3 && dosPath[1] == ':'; }

}  // namespace

// ---- TDropPanel --------------------------------------------------------------------------

TDropPanel::TDropPanel(QWidget* owner) : vcl::TPanel(owner), drop_(new vcl::DropTarget(this)) {
  hide();
  resize(kSlotWidth, kSlotHeight);
  SetBevelOuter(bvNone);
  drop_->OnDragOver = [this](QWidget* source, int, int, vcl::TDragState, bool& accept) {
    SlotDragOver(source, accept);
  };
  drop_->OnDragDrop = [this](QWidget* source, int, int) { SlotDragDrop(source); };
  AcceptDrops();
}

void TDropPanel::IconDirUpdated(QObject*, const std::string& Dir) {
  if (OnDirUpdate) OnDirUpdate(this, Dir);
}

void TDropPanel::AcceptDrops() {
  // This switches drops of files from other programs only. The handlers for the program's own
  // icons stay set and check HasIcon themselves.
  setAcceptDrops(true);
  drop_->OnFilesDropped = [this](const std::vector<std::string>& paths, int, int) { FilesDropped(paths); };
}

void TDropPanel::RejectDrops() {
  setAcceptDrops(false);
  drop_->OnFilesDropped = nullptr;
}

void TDropPanel::FreeChild() {
  // HasIcon is not touched here: callers either run while it is false or set it themselves right
  // after.
  delete icon_;
  icon_ = nullptr;
}

void TDropPanel::AddIcon(TFileIcon2* Icon, int Left, int Top) {
  // Adding the icon the slot already owns must not delete it first.
  if (icon_ != Icon) FreeChild();
  RejectDrops();
  HasIcon = true;
  icon_ = Icon;
  Icon->setParent(this);
  Icon->OnClick = [this](QObject* sender) { IconClicked(sender); };
  Icon->OnIconRemoved = [this](QObject* sender) { IconRemoved(sender); };
  Icon->OnDirUpdate = [this](QObject* sender, const std::string& dir) { IconDirUpdated(sender, dir); };
  Icon->move(Left, Top);
  Icon->SetStandardSize();
  Icon->setEnabled(true);
  Icon->SetCopyIcon(false);
  // Qt hides a widget when its parent changes, so the icon has to be shown again.
  Icon->show();
}

void TDropPanel::IconClicked(QObject* Sender) {
  auto* icon = qobject_cast<TFileIcon2*>(Sender);
  if (OnIconClick && icon) OnIconClick(Sender, icon->GetPath(), icon->GetNames());
}

void TDropPanel::IconRemoved(QObject*) {
  // icon_ is kept, so that SlotDragDrop can recognise the same icon when it is dropped back.
  HasIcon = false;
  AcceptDrops();
}

void TDropPanel::SlotDragOver(QWidget* Source, bool& Accept) {
  auto* icon = qobject_cast<TFileIcon2*>(Source);
  Accept = icon && !HasIcon;
  if (Accept) vcl::Drag::SetDragCursor(icon->GetNumSelect() > 1 ? 2 : 1);
}

void TDropPanel::SlotDragDrop(QWidget* Source) {
  auto* source = qobject_cast<TFileIcon2*>(Source);
  if (!source || HasIcon) return;
  // This test has to come before FreeChild: the hidden child is the drag's source here, and
  // freeing it would leave nothing to show or clone.
  if (source == icon_) {
    // Dragged away and dropped back: the same icon, unchanged.
    RejectDrops();
    HasIcon = true;
    icon_->show();
    return;
  }
  FreeChild();
  AddIcon(TFileIcon2::CloneIcon(this, *source), 1, 1);
}

bool TDropPanel::FilesDropped(const std::vector<std::string>& hostPaths) {
  if (HasIcon) return false;
  std::vector<std::string> dosPaths;
  for (const std::string& host : hostPaths) {
    if (const auto dosPath = dos::System().DosPathOfHost(host)) {
      dosPaths.push_back(dos::WithoutBackslash(*dosPath));
    }
  }
  // A drive's root is no entry of a directory: alone it makes a drive
  // icon, among other names it is left out.
  std::string names, path, drive;
  int count = 0;
  for (const std::string& x : dosPaths) {
    if (IsDriveRoot(x)) {
      // When several roots are dropped and nothing else, the last one gets the icon.
      drive = dos::UpperAscii(x.substr(0, 2));
      continue;
    }
    const dos::NameRules rules = dos::RulesOfPath(x);
    // Each entry ends in a blank, so two files give a list such as "A.TXT B.TXT ".
    names += dos::NameToEntry(rules.Display(dos::NameOfPath(x)), DirectoryExists(x)) + " ";
    path = rules.Display(dos::ParentOfPath(x));
    ++count;
  }
  // Returning before FreeChild means a drop with no usable path leaves a dragged-away icon able to
  // come back.
  if (count == 0 && drive.empty()) return false;
  FreeChild();
  auto* icon = new TFileIcon2(this);
  AddIcon(icon, 1, 1);
  if (count == 0) {
    icon->SetContents("", drive, 1, ikDrive, "");
    return true;
  }
  path = dos::UpperDriveLetter(path);
  // For a single entry the kind is read back from the list just built, where a leading bracket
  // marks a directory. The count is at least 1 here, so the list has a first character.
  const IconKindType kind = count != 1 ? ikMultiple : names[0] == '[' ? ikDirectory : ikFile;
  icon->SetContents(path, names, count, kind, "");
  return true;
}

void TDropPanel::SaveState(TIniFile& Ini) {
  if (HasIcon) {
    // The flag is only placed in IniRec; there is no WriteRec in this branch, because SaveToIni
    // does the writing for an icon.
    Ini.IniRec.Int1 = 1;
    icon_->SaveToIni(Ini);
    return;
  }
  FreeChild();
  Ini.IniRec.Int1 = 0;
  Ini.WriteRec();
}

void TDropPanel::LoadState(TIniFile& Ini) {
  Ini.ReadRec();
  if (Ini.IniRec.Int1 == 0) {
    FreeChild();
    HasIcon = false;
    AcceptDrops();
    return;
  }
  auto* icon = new TFileIcon2(this);
  AddIcon(icon, 1, 1);
  icon->LoadFromIni(Ini);
}

// ---- TShelf ------------------------------------------------------------------------------

TShelf::TShelf(QWidget* owner) : vcl::TPanel(owner) {
  DimpleBMP = vcl::StockPixmap(vcl::Picture::Dimple, 32).copy(0, 0, kDimpleWidth, kDimpleHeight);
  SetBevelOuter(bvNone);
  dimple_ = new vcl::TGrip(this);
  dimple_->OnMouseDown = [this](QPoint p) { DimpleMouseDown(p.x(), p.y()); };
  dimple_->OnMouseMove = [this](QPoint p) { DimpleMouseMove(p.x(), p.y()); };
  dimple_->OnMouseUp = [this](QPoint p) { DimpleMouseUp(p.x(), p.y()); };
  dimple_->hide();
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
  dimple_->setPixmap(DimpleBMP);
  PlaceDimple();
  PlaceBars();
}

void TShelf::SetDimpleBMP(const QPixmap& picture) {
  DimpleBMP = picture;
  dimple_->setPixmap(picture);
}

void TShelf::PlaceDimple() {
  // The dimple is 10 high and the separator 4, so with the separator on the dimple sits 14 above
  // the bottom, just clear of it.
  const int top = height() - (seperatorOn_ ? 14 : 10);
  dimple_->setGeometry(width() / 2 - 6, top, kDimpleWidth, kDimpleHeight);
  dimple_->raise();
}

// The separator lies along the bottom, the edge mark along the right.
void TShelf::PlaceBars() {
  separator_->setGeometry(0, height() - kBarThickness, width(), kBarThickness);
  edgeMark_->setGeometry(width() - kBarThickness, 0, kBarThickness, height());
  edgeMark_->raise();
}

void TShelf::resizeEvent(QResizeEvent* event) {
  vcl::TPanel::resizeEvent(event);
  PlaceBars();
  if (!Growing) PlaceDimple();
}

void TShelf::DimpleMouseDown(int, int Y) {
  if (!dimpleOn_) return;
  Growing = true;
  GrowStartY = Y;
}

void TShelf::DimpleMouseMove(int, int Y) {
  if (!Growing) return;
  // The dimple is put back at the bottom after each step, so the distance from GrowStartY is added
  // to the current height, not to the height at the press.
  resize(width(), std::max(0, Y + height() - GrowStartY));
  PlaceDimple();
  DoGrow(this, y() + height());
}

void TShelf::DimpleMouseUp(int, int) {
  if (!Growing) return;
  Growing = false;
  int h = std::max(height(), 20);
  if (parentWidget()) h = std::min(h, parentWidget()->height() - y() - 84);
  // Snaps to the nearest height of the form 20 + 64k: 115 gives 127 / 64 = 1 and a height of 84,
  // while 116 gives 128 / 64 = 2 and 148.
  h = 20 + 64 * ((h + 12) / 64);
  resize(width(), h);
  PlaceDimple();
  DoGrow(this, y() + height());
}

void TShelf::DoGrow(QObject* Owner, int GrowPos) {
  if (OnGrow) OnGrow(Owner, GrowPos);
}

void TShelf::SetSeperatorOn(bool Value) {
  seperatorOn_ = Value;
  separator_->setVisible(Value);
  PlaceDimple();
}

void TShelf::SetDimpleOn(bool Value) {
  dimpleOn_ = Value;
  dimple_->setVisible(Value);
  // Ends a drag in progress; DimpleMouseUp then returns early and the height is not snapped.
  if (!Value) Growing = false;
}

void TShelf::IconDirUpdated(QObject*, const std::string& Dir) {
  if (OnDirUpdate) OnDirUpdate(this, Dir);
}

TDropPanel* TShelf::NewSlot() {
  auto* slot = new TDropPanel(this);
  slot->OnIconClick = [this](QObject* s, const std::string& p, const std::string& sel) {
    // OnIconClick is looked up when the click comes, so a handler set after the slots were created
    // is still called.
    if (OnIconClick) OnIconClick(s, p, sel);
  };
  slot->OnDirUpdate = [this](QObject* s, const std::string& d) { IconDirUpdated(s, d); };
  slot->AcceptDrops();
  return slot;
}

TDropPanel* TShelf::Slot(int row, int column) const {
  if (row < 1 || column < 1 || row > int(slots_.size())) return nullptr;
  const auto& line = slots_[std::size_t(row - 1)];
  // Checked against this row's own length, because EnsureGrid may have widened only some of the
  // rows.
  return column <= int(line.size()) ? line[std::size_t(column - 1)] : nullptr;
}

void TShelf::EnsureGrid(int rows, int cols) {
  if (int(slots_.size()) < rows) slots_.resize(std::size_t(rows));
  for (int r = 1; r <= rows; ++r) {
    auto& line = slots_[std::size_t(r - 1)];
    if (int(line.size()) < cols) line.resize(std::size_t(cols), nullptr);
    for (int c = 1; c <= cols; ++c) {
      // Existing slots are kept with their icons; only gaps are filled.
      if (line[std::size_t(c - 1)]) continue;
      TDropPanel* slot = NewSlot();
      slot->move(slot->x(), kSlotHeight * (r - 1));
      line[std::size_t(c - 1)] = slot;
    }
  }
}

bool TShelf::EdgeMarkShown() const { return !edgeMark_->isHidden(); }

void TShelf::Arrange(int Width) {
  resize(Width, height());
  PlaceBars();
  PlaceDimple();
  // The 4 pixels are the edge mark's thickness. At width 800, 796 / 98 gives 8 columns, and the 12
  // pixels left over add 1 to each, making slots 99 wide. At least one column is shown, but a
  // height below 56 shows no rows.
  const int fitCols = std::clamp((Width - 4) / kSlotWidth, 1, MaxCols);
  const int fitRows = std::clamp(height() / kSlotHeight, 0, MaxRows);
  const int spare = std::max(0, ((Width - 4) - fitCols * kSlotWidth) / fitCols);
  // Runs over the old grid size, before rows_ and cols_ grow, since slots created later are within
  // the part that gets shown.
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
  // Only columns past the right edge count, in shown and hidden rows alike; an icon in a hidden
  // row but a fitting column does not bring up the mark.
  bool hiddenIcon = false;
  for (int r = 1; r <= rows_; ++r)
    for (int c = fitCols + 1; c <= cols_; ++c)
      if (TDropPanel* slot = Slot(r, c); slot && slot->HasIcon) hiddenIcon = true;
  edgeMark_->setVisible(hiddenIcon);
  edgeMark_->raise();
  dimple_->raise();
}

void TShelf::SaveState(TIniFile& Ini) {
  int usedRows = 0, usedCols = 0;
  for (int r = 1; r <= int(slots_.size()); ++r)
    for (int c = 1; c <= int(slots_[std::size_t(r - 1)].size()); ++c)
      if (TDropPanel* slot = Slot(r, c); slot && slot->HasIcon) {
        usedRows = std::max(usedRows, r);
        usedCols = std::max(usedCols, c);
      }
  // Icons at row 1, column 5 and at row 3, column 2 give a header of 3 and 5, followed by 15
  // cells.
  Ini.IniRec.Int1 = usedRows;
  Ini.IniRec.Int2 = usedCols;
  Ini.WriteRec();
  for (int r = 1; r <= usedRows; ++r) {
    for (int c = 1; c <= usedCols; ++c) {
      if (TDropPanel* slot = Slot(r, c)) {
        slot->SaveState(Ini);
      } else {
        // A missing slot still writes an empty record, or LoadState would read each later cell
        // from the wrong place.
        Ini.IniRec.Int1 = 0;
        Ini.WriteRec();
      }
    }
  }
}

void TShelf::LoadState(TIniFile& Ini) {
  Ini.ReadRec();
  // No shelf writes more than 50 x 50 cells: a header beyond that is a
  // damaged file, whose records would be read as something else.
  const int rows = std::max(0, int(Ini.IniRec.Int1)), cols = std::max(0, int(Ini.IniRec.Int2));
  // Checked before the grid is touched, so a bad header does not enlarge the shelf.
  if (rows > MaxRows || cols > MaxCols) dos::RaiseInOutError(dos::deReadFault);
  rows_ = std::max(rows_, rows);
  cols_ = std::max(cols_, cols);
  EnsureGrid(rows, cols);
  // The same row-by-row order as in SaveState is required, since a cell's record carries no
  // position. EnsureGrid has just created each slot used here.
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) Slot(r, c)->LoadState(Ini);
  // Shows or hides the slots for the present size and updates the edge mark for the icons just
  // read.
  Arrange(width());
}

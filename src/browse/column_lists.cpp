/*
 * Lets the user pick drives, directories and files in the browse panel's columns, and tells the
 * owner what was picked. A mouse event changes Qt's selection model, whose signal sets
 * unreported_; Report then clears that flag and calls SelectionChanged, which collects the
 * selection and passes it to OnSelect. Program-made selections end with MarkReported instead, so
 * the owner hears only of the user's own. The file list reads its entries through the DOS layer
 * from directory_, mask_ and fileType_, while the drive list is filled once by Loaded. Both
 * constructors must attach the model before WatchSelection, because the selection model comes into
 * being with it.
 */
#include "browse/column_lists.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <unordered_map>

#include "browse/list_painter.h"
#include "browse/list_pictures.h"
#include "fileops/file_helpers.h"
#include "fileops/icon_kinds.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "settings/preferences.h"

namespace {

// Gives both kinds of list the same frame and size. The width of 152 leaves a gap of 2 pixels in
// the panel's 154-pixel column step. The list starts hidden, so the owner has to show it once it
// is placed.
void InitListLook(QListView* list, QWidget* owner) {
  list->setParent(owner);
  list->setVisible(false);
  list->resize(152, list->height());
  list->move(list->x(), 4);
  QPalette pal = list->palette();
  pal.setColor(QPalette::Base, vcl::clSilver());
  list->setPalette(pal);
  list->setFrameShape(QFrame::Box);
  list->setLineWidth(1);
  list->setFont(owner ? owner->font() : vcl::SystemFont());
  // Spares Qt from measuring each row, which holds only as long as the painter draws every row at
  // the same height.
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Qt's own item drags stay off because mouseMoveEvent starts the drag through OnBeginDrag.
  list->setDragEnabled(false);
  list->setMovement(QListView::Static);
}

// Changes ASCII letters only; SplitPath needs the upper-case letter to compute the drive number as
// Drive - 'A' + 1.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// True for a file but not for a directory. A name whose attributes cannot be read counts as
// absent, so the DOS error never reaches the caller.
bool FileExists(const std::string& name) {
  try {
    return !(dos::System().GetAttr(name) & dos::faDirectory);
  } catch (const dos::EInOutError&) {
    return false;
  }
}

}  // namespace



// ---- TColumnList -------------------------------------------------------------

TColumnList::TColumnList(QWidget* owner) : QListView(owner) {
  // The static timer is shared by all lists and starts at the first call, so only differences
  // between two readings mean anything.
  TypeAheadClock = [] {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
  };
}

void TColumnList::SetColumnIndex(int Index) { ColumnIndex = Index; }

// The derived constructors attach the model after this base is built, so the accessors here have
// to cope with a missing model or selection model.
int TColumnList::Count() const { return model() ? model()->rowCount() : 0; }

int TColumnList::ItemIndex() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

// Moves the caret without touching the selection (NoUpdate). An index outside the list, such as
// -1, removes the caret.
void TColumnList::SetItemIndex(int index) {
  if (!selectionModel()) return;
  if (index < 0 || index >= Count())
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  else
    selectionModel()->setCurrentIndex(model()->index(index, 0), QItemSelectionModel::NoUpdate);
}

bool TColumnList::Selected(int index) const {
  return selectionModel() && index >= 0 && index < Count() &&
         selectionModel()->isSelected(model()->index(index, 0));
}

// Leaves the caret where it is. The change also raises unreported_ through the watched signal, so
// a silent caller must follow it with MarkReported.
void TColumnList::SetSelected(int index, bool selected) {
  if (!selectionModel() || index < 0 || index >= Count()) return;
  selectionModel()->select(model()->index(index, 0),
                           selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int TColumnList::SelCount() const {
  return selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
}

// Clears the flag even for an empty list, so that no stale report waits for the next mouse
// release.
void TColumnList::Report() {
  unreported_ = false;
  if (Count() == 0) return;  // an empty list has nothing to report
  vcl::Application::Guarded([this] { SelectionChanged(); });
}

// The connection belongs to the present selection model. Another setModel call would bring a new
// one, and this watch would have to be set up again. Moving only the caret does not raise the
// flag.
void TColumnList::WatchSelection() {
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { unreported_ = true; });
}

// A left press reports even when the selection stays the same, so clicking the selected entry
// again repeats its report. A press that may start a drag is only remembered here; mouseMoveEvent
// or mouseReleaseEvent decides what it becomes.
void TColumnList::mousePressEvent(QMouseEvent* event) {
  const QModelIndex at = indexAt(event->position().toPoint());
  dragPending_ = event->button() == Qt::LeftButton && at.isValid() && OnBeginDrag;
  pressPos_ = event->position().toPoint();
  // A plain press on one of several selected entries may start a drag of
  // them all: it selects that entry alone only when released.
  selectOnRelease_ = dragPending_ && event->modifiers() == Qt::NoModifier && SelCount() > 1 &&
                     selectionModel()->isSelected(at);
  if (selectOnRelease_) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  QListView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) Report();
}

// While a drag is pending, moves are kept from Qt, which would otherwise stretch the selection
// over the entries passed.
void TColumnList::mouseMoveEvent(QMouseEvent* event) {
  if (!dragPending_) {
    QListView::mouseMoveEvent(event);
    return;
  }
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint d = event->position().toPoint() - pressPos_;
  // Either axis alone can start the drag, but it must exceed the threshold of 5: a move of (5, 5)
  // still waits, (6, 0) starts.
  if (std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold) return;
  // Cleared before the owner runs the drag, so that a release arriving during or after it does not
  // reduce the dragged selection to one entry.
  dragPending_ = selectOnRelease_ = false;
  // The owner should know the current selection before it is asked to drag it.
  if (unreported_) Report();
  const Qt::KeyboardModifiers shift = event->modifiers();
  vcl::Application::Guarded([&] { OnBeginDrag(ColumnIndex, shift); });
}

void TColumnList::mouseReleaseEvent(QMouseEvent* event) {
  dragPending_ = false;
  // The press never became a drag, so the click put off by mousePressEvent happens now. It uses
  // the position of the press, not of the release, and skips Qt's handler, which never saw that
  // press.
  if (selectOnRelease_) {
    selectOnRelease_ = false;
    const QModelIndex at = indexAt(pressPos_);
    if (at.isValid()) {
      selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
      Report();
    }
    return;
  }
  QListView::mouseReleaseEvent(event);
  // A drag across entries extends the selection after the press was reported.
  if (unreported_) Report();
}

// Qt sends the second press of a double click here, so the first press has already reported the
// entry when OnDblClick runs.
void TColumnList::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && OnDblClick)
    vcl::Application::Guarded([this] { OnDblClick(); });
}

// ---- TBrowseList ---------------------------------------------------------------

TBrowseList::TBrowseList(QWidget* owner) : TColumnList(owner) {
  InitListLook(this, owner);
  setModel(&model_);
  WatchSelection();
  setItemDelegate(new TFileListPainter(this, model_, Look));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  Look.ArrowRect = ArrowBitmap().rect();
  // InitListLook must have set the font by now. The font counts as large when 19 digits need more
  // than 152 pixels, that is, more than 8 pixels a digit on average.
  Look.LargeFont = TextPixelWidth("1234567890123456789", font()) > 152;
}

TBrowseList::~TBrowseList() = default;

// Keeps directory_ and mask_, so a later Reload can fill the list again.
void TBrowseList::ClearEntries() {
  model_.Clear();
  MarkReported();
}

void TBrowseList::Reload() {
  if (directory_.empty()) {
    ClearEntries();
    return;
  }
  // Drops ftNormal, which is no DOS attribute and must not reach the directory search.
  const int attributes = fileType_ & (ftReadOnly | ftHidden | ftSystem | ftVolumeID | ftDirectory | ftArchive);
  // Raises before anything is cleared when the directory is gone.
  const std::string dir = dos::System().DirectoryPath(directory_);
  ClearEntries();
  ScanDirectory(dir, attributes, mask_);
}

// The name rules are taken from the path first, since later name comparisons in this list depend
// on its drive. Sort key and order are read from the preferences on each scan, so a changed
// setting shows after the next Reload.
void TBrowseList::ScanDirectory(const std::string& Dir, int Attributes, const std::string& Masks) {
  rules_ = dos::RulesOfPath(Dir);
  const TPreference& prefs = Preferences();
  std::vector<TListEntry> entries =
      ReadDirectory(Dir, Attributes, Masks, prefs.SortKey, prefs.ListOrder, &readError_);
  model_.SetEntries(std::move(entries));
  MarkReported();
}

// Looks at the caret entry alone: if that is not selected, the result is empty even when other
// entries are.
std::string TBrowseList::GetSelectedName() const {
  const int caret = ItemIndex();
  if (Count() == 0 || caret < 0 || !Selected(caret)) return {};
  return EntryText(caret);
}

void TBrowseList::SelectName(const std::string& Name) {
  const std::string entry = dos::NameToEntry(Name, false);
  // The entry is already the selected caret item, so selection and scroll position are left alone.
  if (rules_.SameName(entry, GetSelectedName())) return;
  SetItemIndex(-1);
  const int found = IndexOfEntry(entry);
  if (found >= 0) {
    selectionModel()->setCurrentIndex(model_.index(found, 0), QItemSelectionModel::ClearAndSelect);
    scrollTo(model_.index(found, 0));
  }
  MarkReported();
}

// Compares the entry text including its brackets, so a directory is found as "[DOCS]" and not as
// "DOCS". The first match wins.
int TBrowseList::IndexOfEntry(const std::string& text) const {
  for (int i = 0; i < model_.Count(); ++i)
    if (rules_.SameName(model_.Entry(i).Text, text)) return i;
  return -1;
}

// For "c:\dos\*.txt" the drive becomes 'C', the file part "*.txt" and the directory part "\dos".
void TBrowseList::SplitPath(const std::string& EditText, char& Drive, std::string& DirPart, std::string& FilePart) {
  dos::DosSystem& sys = dos::System();
  DirPart = EditText;
  Drive = EditText.empty() ? char('A' + sys.CurrentDrive()) : EditText[0];
  if (DirPart.size() >= 2 && DirPart.front() == '[' && DirPart.back() == ']') {
    DirPart = DirPart.substr(1, DirPart.size() - 2);
  } else if (DirPart.size() >= 2 && DirPart[1] == ':') {
    Drive = DirPart[0];
    DirPart.erase(0, 2);
  }
  Drive = UpperChar(Drive);
  const std::string drive = std::string(1, Drive) + ":";
  const std::size_t slash = DirPart.rfind('\\');
  FilePart = slash == std::string::npos ? DirPart : DirPart.substr(slash + 1);
  // Three cases: "\a.txt" lies in the root, "\dos\a.txt" loses its last part, and a text without a
  // backslash takes the drive's current directory. GetDir counts drives from 1 for A:, and
  // substr(2) removes the "X:".
  if (slash == 0)
    DirPart = "\\";
  else if (DirPart.size() > FilePart.size())
    DirPart = DirPart.substr(0, slash);
  else
    DirPart = sys.GetDir(Drive - 'A' + 1).substr(2);
  // A relative part is taken from the drive's current directory; the
  // directory is resolved, never made current.
  std::string dir = sys.DirectoryPath(drive + DirPart);
  // A plain last part that is no file is tried as a subdirectory. With "c:\dos" the split first
  // gives the root and "dos"; then "dos" joins the directory and the file part ends empty. If it
  // is no directory either, DirectoryPath raises.
  if (!FilePart.empty() && !dos::HasWildcards(FilePart) && !FileExists(dos::WithBackslash(dir) + FilePart)) {
    dir = sys.DirectoryPath(dos::WithBackslash(dir) + FilePart);
    FilePart.clear();
  }
  DirPart = dir.substr(2);
}

void TBrowseList::SetDirectoryPath(const std::string& EditText) {
  // Only the stored path is dropped here; the entries stay until the next Reload or ClearEntries.
  if (EditText.empty()) {
    directory_.clear();
    return;
  }
  const std::string selected = GetSelectedName();
  // A path naming the entry already selected needs no new reading, which would lose the selection.
  if (!selected.empty()) {
    if (dos::SamePath(EditText, dos::WithBackslash(directory_) + selected, rules_)) return;
  }
  if (!DirectoryExists(EditText)) {
    // The list no longer shows any directory.
    ClearEntries();
    directory_.clear();
    return;
  }
  char drive = 0;
  std::string dirPart, filePart;
  SplitPath(EditText, drive, dirPart, filePart);
  const std::string dir = std::string(1, drive) + ":" + dirPart;
  // The directory shown becomes current (its drive's current directory and
  // the current drive): commands on a selected drive work there.
  dos::System().ChDir(dir);
  // Set only after SplitPath and ChDir have succeeded, so an error from them leaves the old
  // directory and its entries in place. Reload reads from this field.
  directory_ = dir;
  Reload();
  if (dos::HasWildcards(filePart)) {
    if (filePart != mask_) {
      mask_ = filePart;
      Reload();
    }
  } else if (!filePart.empty()) {
    SelectName(filePart);
    if (FileExists(dos::WithBackslash(directory_) + filePart) && SelCount() == 0) {
      if (filePart != mask_) {
        mask_ = filePart;
        Reload();
      }
      SelectName(filePart);
    }
  }
}

// Names that the list lacks are skipped. The topmost match becomes the caret and is scrolled into
// view; without a match nothing is selected and the caret stays.
void TBrowseList::SelectNames(const std::string& Names, int Count) {
  selectionModel()->clearSelection();
  QItemSelection selection;
  int first = -1;
  // One pass over the list for many names; a handful are looked up directly.
  std::unordered_map<std::string, int> byKey;
  // Runs backwards so that among entries with equal folded names the lowest row is stored last and
  // wins, as it does in IndexOfEntry.
  if (Count > 8)
    for (int i = model_.Count() - 1; i >= 0; --i) byKey[rules_.Fold(model_.Entry(i).Text)] = i;
  std::size_t cursor = 0;
  std::string name;
  for (int k = 0; k < Count; ++k) {
    NextName(name, Names, cursor);
    int found = -1;
    if (Count > 8) {
      auto it = byKey.find(rules_.Fold(name));
      if (it != byKey.end()) found = it->second;
    } else {
      found = IndexOfEntry(name);
    }
    if (found < 0) continue;
    const QModelIndex idx = model_.index(found, 0);
    selection.select(idx, idx);
    if (first < 0 || found < first) first = found;
  }
  // One call for the collected rows changes the selection in a single step instead of once per
  // name.
  selectionModel()->select(selection, QItemSelectionModel::Select);
  if (first >= 0) {
    selectionModel()->setCurrentIndex(model_.index(first, 0), QItemSelectionModel::NoUpdate);
    scrollTo(model_.index(first, 0));
  }
  MarkReported();
}

// The space also follows the last name: "[DOCS]" and "A.TXT" give "[DOCS] A.TXT " with a count of
// 2. This is the form SelectNames takes back.
void TBrowseList::GetSelectedNames(std::string& Names, int& Count) const {
  Names.clear();
  Count = 0;
  for (int i = 0; i < model_.Count(); ++i) {
    if (!Selected(i)) continue;
    Names += model_.Entry(i).Text;
    Names += ' ';
    ++Count;
  }
}

void TBrowseList::SetFilter(int FileType, const std::string& Mask) {
  if (FileType != fileType_) fileType_ = FileType;
  if (Mask != mask_) {
    // If SafeStrNew returns no copy, the former mask stays in force.
    if (std::optional<std::string> copy = SafeStrNew(Mask)) mask_ = std::move(*copy);
  }
}

void TBrowseList::DetailsOn() {
  if (Look.Details) return;
  Look.Details = true;
  // 306 is one column step of 154 plus a list width of 152, so the right edge meets that of the
  // column it covers.
  resize(306, height());
  viewport()->update();
}

void TBrowseList::DetailsOff() {
  if (!Look.Details) return;
  Look.Details = false;
  resize(152, height());
  viewport()->update();
}

std::string TBrowseList::ReportPath() const {
  return dos::WithBackslash(dos::UpperDriveLetter(rules_.Display(directory_)));
}

std::string TBrowseList::DropPathAt(QPoint pos) const {
  const QModelIndex at = indexAt(pos);
  if (!at.isValid()) return {};
  const std::string text = EntryText(at.row());
  // A leading '[' marks a directory entry; files take no drops.
  if (text.empty() || text[0] != '[') return {};
  return ReportPath() + dos::EntryToName(text);
}

void TBrowseList::SelectionChanged() {
  // If the user's click deselected the last entry, the caret entry is selected again, so a list
  // with a caret does not report an empty selection.
  if (SelCount() == 0 && ItemIndex() >= 0) SetSelected(ItemIndex(), true);
  std::string names;
  int count = 0;
  GetSelectedNames(names, count);
  // SetSelected may have raised the flag again; without this the mouse release would report the
  // same selection twice.
  MarkReported();
  if (OnSelect) OnSelect(ReportPath(), names, count, ColumnIndex);
}

// ---- TDriveList ----------------------------------------------------------------

TDriveList::TDriveList(QWidget* owner) : TColumnList(owner) {
  InitListLook(this, owner);
  setModel(&model_);
  WatchSelection();
  setItemDelegate(new TDriveListPainter(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  ArrowRect = ArrowBitmap().rect();
}

TDriveList::~TDriveList() = default;

// Adds to what the model already holds, so a second call without ClearEntries would list the
// drives twice. Drives count from 0 here: n = 2 gives "C:".
void TDriveList::Loaded() {
  dos::DosSystem& sys = dos::System();
  for (int n = 0; n < 26; ++n) {
    if (sys.DriveType(n) == 0) continue;  // no such drive
    const QPixmap& picture =
        ByDriveKind(DriveKindOf(n), FloppyBitmap(), HardDiskBitmap(), CDROMBitmap(), NetDriveBitmap());
    model_.Add({std::string(1, char('A' + n)) + ":", picture});
  }
}

void TDriveList::SelectDrive(const std::string& Name) {
  for (int i = 0; i < model_.Count(); ++i) {
    if (dos::EqualIgnoringAsciiCase(model_.At(i).Text, Name)) {
      selectionModel()->setCurrentIndex(model_.index(i, 0), QItemSelectionModel::ClearAndSelect);
      MarkReported();
      return;
    }
  }
  // With the caret gone as well, SelectionChanged has no drive to fall back on and reports
  // nothing.
  selectionModel()->clearSelection();
  SetItemIndex(-1);
  MarkReported();
}

void TDriveList::ClearEntries() {
  model_.Clear();
  MarkReported();
}

// The entry text is only "C:", so the backslash is added to name the root, "C:\".
std::string TDriveList::DropPathAt(QPoint pos) const {
  const QModelIndex at = indexAt(pos);
  return at.isValid() ? dos::UpperAscii(EntryText(at.row())) + "\\" : std::string();
}

void TDriveList::SelectionChanged() {
  const int caret = ItemIndex();
  if (caret < 0) return;
  if (!Selected(caret)) SetSelected(caret, true);
  MarkReported();
  // The path is the bare drive text without a backslash, and a single space stands in for the
  // names list, with a count of 1.
  if (OnSelect) OnSelect(EntryText(caret), " ", 1, ColumnIndex);
}

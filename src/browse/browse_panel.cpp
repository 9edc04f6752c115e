/*
 * Shows a path as side-by-side columns: drives in column 1, the root directory in column 2, and
 * one directory deeper per column after that. A click arrives in ListSelected, which scrolls,
 * fills the next column, empties those behind it and lets DoNewPath record the selection in
 * CurrentState and announce it; GoTo opens a whole path column by column and ends in the same
 * ListSelected. ScrollPos counts the columns hidden on the left, so ScrollPos + 1 to LastVisible
 * are in view. SaveState and LoadState carry the selection through the settings file.
 */
#include "browse/browse_panel.h"

#include <QScrollBar>
#include <algorithm>

#include "browse/list_pictures.h"
#include "fileops/file_helpers.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"

namespace {

bool IsOneDirectory(const std::string& MultiString, int NumSelect) {
  // Directory entries are bracketed, so "[SRC] " with a count of 1 passes; "A.TXT " fails, and so
  // do two directories selected together, since they open no column.
  return NumSelect == 1 && !MultiString.empty() && MultiString[0] == '[';
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The hourglass for the life of the object, then the default cursor.
struct HourGlass {
  HourGlass() { vcl::Screen::SetCursor(vcl::crHourGlass); }
  // Sets the default cursor, not the one of before, so where two of these overlap the first to end
  // takes the hourglass away.
  ~HourGlass() { vcl::Screen::SetCursor(vcl::crDefault); }
};

constexpr int kColumnStep = 154;
constexpr std::size_t kPathFieldLimit = 255;

}  // namespace

// ---- TCurrentState ---------------------------------------------------------------

void TCurrentState::SetState(const std::string& Path, const std::string& Names, int NumSelect, int ListIndex,
                             int ScrollPos, int ItemCount) {
  path_ = Path;
  if (std::optional<std::string> copy = SafeStrNew(Names)) names_ = std::move(*copy);
  numSelect_ = NumSelect;
  listIndex_ = ListIndex;
  scrollPos_ = ScrollPos;
  itemCount_ = ItemCount;
}

void TCurrentState::GetState(std::string& Path, std::string& Names, int& NumSelect, int& ListIndex,
                             int& ScrollPos) const {
  Path = path_;
  Names = names_;
  NumSelect = numSelect_;
  ListIndex = listIndex_;
  ScrollPos = scrollPos_;
}

// ---- TBrowsePanel: creation and the column machinery -------------------------------

TBrowsePanel::TBrowsePanel(QWidget* owner) : vcl::TPanel(owner) {
  SetBevelWidth(2);
  SetBevelOuter(bvLowered);
  setFont(vcl::SystemFont());
  FloppyBMP = vcl::StockPixmap(vcl::Picture::Floppy, 16);
  HDriveBMP = vcl::StockPixmap(vcl::Picture::HardDisk, 16);
  CDROMBMP = vcl::StockPixmap(vcl::Picture::CDROM, 16);
  NetDriveBMP = vcl::StockPixmap(vcl::Picture::NetDrive, 16);
  ArrowBMP = vcl::StockPixmap(vcl::Picture::Arrow, 10);
  // Column 2 has no list until AddList makes one; SetWide does nothing for a column without a file
  // list, so this index may run ahead of the lists.
  WideIndex = 2;
  watch_ = new TDirectoryWatch(this);
  watch_->OnChanged = [this](const std::vector<std::string>& dirs) { DirectoriesChanged(dirs); };
  Loaded();
}

TBrowsePanel::~TBrowsePanel() = default;

void TBrowsePanel::Loaded() {
  SetDriveBitmaps(FloppyBMP, HDriveBMP, CDROMBMP, NetDriveBMP, ArrowBMP);
  auto* drives = new TDriveList(this);
  drives->SetColumnIndex(1);
  drives->Loaded();
  lists_.push_back(drives);
  ListCount = 1;
  PlaceList(1, 1);
  drives->OnSelect = [this](const std::string& p, const std::string& m, int n, int i) { ListSelected(p, m, n, i); };
  drives->OnColumnKey = [this](int column, int key) { ColumnKey(column, key); };
  WireDragAndDrop(drives);
  drives->show();
  ScrollPos = 0;
  HiddenRight = 0;
  Columns = 1;
  LastVisible = 1;
}

TColumnList* TBrowsePanel::List(int index) const {
  // Columns count from 1 and index lists_ directly, so the vector needs an entry ahead of the
  // drive list. Out of range gives null, which callers use to probe for neighbours such as
  // WideIndex + 1.
  return index >= 1 && index <= ListCount ? lists_[std::size_t(index)] : nullptr;
}

TBrowseList* TBrowsePanel::FileList(int index) const {
  // The cast holds because AddList fills the columns from 2 on with TBrowseList objects; column 1
  // is a TDriveList and gives null here.
  return index >= 2 ? static_cast<TBrowseList*>(List(index)) : nullptr;
}

TDriveList* TBrowsePanel::DriveList() const { return static_cast<TDriveList*>(List(1)); }

bool TBrowsePanel::ShowDetails() const { return Preferences().ShowDetails; }

int TBrowsePanel::FileTypeFromPreferences() const {
  const int attr = Preferences().FileAttributes;
  int type = ftDirectory | ftNormal;
  // The preference holds the attribute bits the list shows besides the directories.
  return type | (attr & (ftReadOnly | ftArchive | ftSystem | ftHidden));
}

void TBrowsePanel::SetWide(int index, bool wide) {
  if (TBrowseList* list = FileList(index)) wide ? list->DetailsOn() : list->DetailsOff();
}

void TBrowsePanel::ShowList(int index, bool show) {
  if (TColumnList* list = List(index)) list->setVisible(show);
}

void TBrowsePanel::EmptyList(int index) {
  if (TBrowseList* list = FileList(index)) {
    list->ClearEntries();
    // The directory is forgotten with the entries: GoTo without Force skips a column whose
    // directory already matches, so a name kept here would leave the column blank.
    list->SetDirectory("");
  }
}

void TBrowsePanel::PlaceList(int Index, int Column) {
  // Column is the place in view, not the list's index: place 1 is at x = 8, place 3 at 154 * 2 + 8
  // = 316.
  if (TColumnList* list = List(Index)) list->move(kColumnStep * (Column - 1) + 8, 4);
}

void TBrowsePanel::WireDragAndDrop(TColumnList* list) {
  list->OnBeginDrag = [this](int column, Qt::KeyboardModifiers shift) {
    if (OnListDrag) OnListDrag(column, shift);
  };
  auto* drop = new vcl::DropTarget(list->viewport());
  drop->OnDragOver = [this, list](QWidget* source, int x, int y, vcl::TDragState state, bool& accept) {
    const std::string path = list->DropPathAt({x, y});
    // Refused by default: a point with no drop path, or a panel with no handler, leaves this
    // false.
    accept = false;
    if (!path.empty() && OnEntryDragOver) OnEntryDragOver(path, source, state, accept);
  };
  drop->OnDragDrop = [this, list](QWidget* source, int x, int y) {
    const std::string path = list->DropPathAt({x, y});
    if (!path.empty() && OnEntryDrop) OnEntryDrop(path, source);
  };
}

void TBrowsePanel::SizeList(int Index) {
  // The 8 pixels are the 4 above the list that PlaceList leaves and 4 below it.
  if (TColumnList* list = List(Index)) list->resize(list->width(), std::max(0, height() - 8));
}

void TBrowsePanel::AddList() {
  auto* list = new TBrowseList(this);
  ++ListCount;
  lists_.push_back(list);
  list->SetColumnIndex(ListCount);
  list->OnSelect = [this](const std::string& p, const std::string& m, int n, int i) { ListSelected(p, m, n, i); };
  list->OnDblClick = [this] { ListDblClick(); };
  list->OnColumnKey = [this](int column, int key) { ColumnKey(column, key); };
  WireDragAndDrop(list);
  list->SetFilter(FileTypeFromPreferences(), Preferences().FileMask);
  // List 5 with ScrollPos 2 goes to place 3. Qt keeps a child made under a visible parent hidden,
  // so callers still have to show the list when it comes into view.
  PlaceList(ListCount, ListCount - ScrollPos);
  SizeList(ListCount);
}

void TBrowsePanel::ListDblClick() {
  if (OnBrowseListDblClick) OnBrowseListDblClick();
}

void TBrowsePanel::ClearAll() {
  for (int i = 1; i <= ListCount; ++i) List(i)->ClearEntries();
}

// ---- Selection ------------------------------------------------------------------------

void TBrowsePanel::ListSelected(const std::string& Path, const std::string& MultiString, int NumSelect,
                                int ListIndex) {
  // With details on, one column is wide and takes the room of two: the one a drive or directory
  // opens, otherwise the one clicked. span is how many places past ListIndex must be in view, 2
  // when the wide column is the next one, else 1.
  const bool oneDirectory = IsOneDirectory(MultiString, NumSelect);
  int span = 1;
  const int oldWide = WideIndex;
  if (ShowDetails()) {
    if (oneDirectory || ListIndex == 1) {
      span = 2;
      if (WideIndex != ListIndex + 1) {
        SetWide(WideIndex, false);
        WideIndex = ListIndex + 1;
      }
    } else if (WideIndex != ListIndex) {
      SetWide(WideIndex, false);
      WideIndex = ListIndex;
    }
    SetWide(WideIndex, true);
  }
  // Column 3 clicked with ScrollPos 0 and 3 columns lacks 1 place, or 2 for a directory with
  // details on. ScrollTo also adds missing lists, so the next column exists before it is filled
  // below.
  const int need = ListIndex + span - (ScrollPos + Columns);
  if (need > 0) ScrollTo(ScrollPos + need);
  if (ShowDetails()) {
    // Moving the wide column from 3 to 2 brings list 4 back, if it is in view, and hides list 3,
    // which now lies under the wide one.
    if (List(oldWide + 1) && oldWide < LastVisible && WideIndex != oldWide) ShowList(oldWide + 1, true);
    if (List(WideIndex + 1)) ShowList(WideIndex + 1, false);
  }
  try {
    int showFrom = ListIndex + 1;
    if (NumSelect == 1 && ListIndex == 1) {
      TBrowseList* root = FileList(2);
      const std::string drive = Path.substr(0, 2);
      if (root && dos::SamePath(root->Directory(), drive + "\\", dos::kFatNameRules))
        root->Reload();
      else if (root)
        root->SetDirectory(dos::UpperAscii(Path) + "\\");
      showFrom = 3;
      // Set only after the root was read: if that throws, the handler below still finds the
      // previous drive here.
      LastDrive = Path;
    } else if (oneDirectory) {
      std::string entry = MultiString;
      // The entry may come with or without its closing space; adding a missing one lets the next
      // line cut exactly one character, so "[SRC] " and "[SRC]" both open SRC.
      if (entry.back() != ' ') entry += ' ';
      const std::string full = Path + dos::EntryToName(entry.substr(0, entry.size() - 1));
      TBrowseList* next = FileList(ListIndex + 1);
      if (next && dos::SamePath(next->Directory(), full, dos::RulesOfPath(full)))
        next->Reload();
      else if (next)
        next->SetDirectory(full);
      showFrom = ListIndex + 2;
    }
    // Must follow the filling of the next column, whose count DoNewPath reads. A read that throws
    // skips this, so the failed path is neither recorded nor announced.
    DoNewPath(Path, MultiString, NumSelect, ScrollPos, ListIndex);
    for (int i = showFrom; i <= LastVisible; ++i) EmptyList(i);
    // A drive gives 2, a directory clicked in column 3 gives 4, and files in column 3 give 3.
    // RefreshDirectory ignores anything deeper.
    LastFilled = showFrom - 1;
  } catch (const dos::EInOutError&) {
    // A drive or directory that cannot be read: back to the last drive that worked.
    DriveList()->SelectDrive(LastDrive);
  }
  WatchVisibleColumns();
}

void TBrowsePanel::DoNewPath(const std::string& Path, const std::string& MultiString, int NumSelect, int NewLeft,
                             int ListIndex) {
  // The recorded count is that of the directory the selection opens, or, for files and multiple
  // selections, of the column they are in.
  const bool opensColumn = NumSelect == 1 && (IsOneDirectory(MultiString, NumSelect) || ListIndex == 1);
  const TColumnList* counted = List(opensColumn ? ListIndex + 1 : ListIndex);
  const int itemCount = counted ? counted->ReportedCount() : 0;
  CurrentState.SetState(Path, MultiString, NumSelect, ListIndex, ScrollPos, itemCount);
  IconKindType selectType = ikFile;
  if (NumSelect > 1)
    selectType = ikMultiple;
  else if (ListIndex == 1)
    selectType = ikDrive;
  else if (!MultiString.empty() && MultiString[0] == '[')
    selectType = ikDirectory;
  if (OnNewPath) OnNewPath(Path, MultiString, NumSelect, NewLeft, selectType, ListIndex);
}

// ---- Navigation ----------------------------------------------------------------------------

void TBrowsePanel::GoTo(const std::string& Path, const std::string& MultiString, int NumSelect, int ListIndex,
                        int NewLeft, bool UseLeft, bool Force) {
  // A path that no longer exists, or the index 0 that SaveState stores for an overlong path,
  // leaves the panel unchanged.
  if (ListIndex < 1 || Path.size() < 2 || !DirectoryExists(Path)) return;
  HourGlass hourGlass;
  for (int i = ListIndex + 1; i <= ListCount; ++i) EmptyList(i);
  while (ListCount < ListIndex + 2) AddList();

  const std::string drive = std::string(1, UpperChar(Path[0])) + ":";
  const dos::NameRules rules = dos::RulesOfPath(drive);
  DriveList()->SelectDrive(drive);
  LastDrive = drive;
  std::string cur = drive + "\\";
  TBrowseList* root = FileList(2);
  // A column already on the right directory is not read again unless Force is set.
  if (Force || !dos::SamePath(root->Directory(), cur, rules)) {
    if (dos::SamePath(root->Directory(), cur, rules))
      root->Reload();
    else
      root->SetDirectory(cur);
  }
  std::string rest = Path.size() > 3 ? Path.substr(3) : std::string();
  for (int i = 2; i <= ListIndex - 1; ++i) {
    const std::size_t slash = rest.find('\\');
    const std::string name = rules.Display(rest.substr(0, slash));
    cur += name;
    TBrowseList* next = FileList(i + 1);
    if (Force || !dos::SamePath(next->Directory(), cur, rules)) {
      FileList(i)->SelectNames(dos::NameToEntry(name, true) + " ", 1);
      if (dos::SamePath(next->Directory(), cur, rules))
        next->Reload();
      else
        next->SetDirectory(cur);
    }
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    cur += "\\";
  }

  // Read before ListSelected, which may scroll and overwrite the recorded position.
  const int oldPos = CurrentState.GetScrollPos();
  ListSelected(Path, MultiString, NumSelect, ListIndex);
  // A negative NewLeft asks for the smallest scroll that still shows what follows the selection:
  // column 4 with 3 columns gives 2, or 3 for a directory with details on. It counts only with
  // UseLeft, since oldPos replaces it otherwise.
  if (NewLeft < 0)
    NewLeft = ShowDetails() && IsOneDirectory(MultiString, NumSelect) ? ListIndex - Columns + 2
                                                                       : ListIndex - Columns + 1;
  if (!UseLeft) NewLeft = oldPos;
  if (NewLeft < 0) NewLeft = 0;
  if (NewLeft != CurrentState.GetScrollPos()) {
    ScrollTo(NewLeft);
    DoNewPath(Path, MultiString, NumSelect, NewLeft, ListIndex);
  }
  // ListSelected deals with the columns right of the selection; the selected entries themselves
  // are marked here. For column 1, SelectDrive has done it.
  if (ListIndex >= 2) FileList(ListIndex)->SelectNames(MultiString, NumSelect);
  WatchVisibleColumns();
}

void TBrowsePanel::ScrollTo(int NewPos) {
  const int old = ScrollPos;
  ScrollPos = NewPos;
  LastVisible = NewPos + Columns;
  const auto applyWide = [this] {
    // The last column in view has no second place to its right, so a wide list there goes without
    // its details.
    if (ShowDetails() && FileList(WideIndex)) SetWide(WideIndex, WideIndex != LastVisible);
  };
  applyWide();
  if (NewPos > old) {
    // From 1 to 2 with 3 columns, list 2 is hidden, lists 3 to 5 move to places 1 to 3, and 5 is
    // newly shown. The max below covers jumps of more than Columns, where no old list stays in
    // view.
    for (int i = old + 1; i <= NewPos; ++i) ShowList(i, false);
    if (ListCount < LastVisible) {
      for (int i = old + Columns + 1; i <= ListCount; ++i) SizeList(i);
      while (ListCount < LastVisible) AddList();
    }
    for (int i = NewPos + 1; i <= LastVisible; ++i) PlaceList(i, i - NewPos);
    for (int i = std::max(old + Columns + 1, NewPos + 1); i <= LastVisible; ++i) {
      // Layout sizes only the lists in view, so one coming in may still have an old height.
      SizeList(i);
      ShowList(i, true);
    }
    applyWide();  // a list added just now takes its width too
  } else if (NewPos < old) {
    // From 2 to 1 with 3 columns, list 5 is hidden and list 2 shown; the min below stops at old
    // because the lists after it were in view already.
    for (int i = LastVisible + 1; i <= old + Columns; ++i) ShowList(i, false);
    for (int i = NewPos + 1; i <= old + Columns; ++i) PlaceList(i, i - NewPos);
    for (int i = NewPos + 1; i <= std::min(LastVisible, old); ++i) {
      SizeList(i);
      ShowList(i, true);
    }
  }
  // Comes after the loops, which show lists without regard to the wide one covering its neighbour.
  if (ShowDetails() && List(WideIndex + 1)) ShowList(WideIndex + 1, false);
  CurrentState.SetScrollPos(NewPos);
  WatchVisibleColumns();
}

void TBrowsePanel::Layout(int Height, int Width, int NewColumns) {
  resize(Width, height());
  const int oldColumns = Columns;
  Columns = NewColumns;
  // Negative when there are fewer lists than places: 4 lists, 5 columns and ScrollPos 0 give -1,
  // and one list is added below.
  HiddenRight = ListCount - Columns - ScrollPos;
  const int oldLast = ScrollPos + oldColumns;
  LastVisible = ScrollPos + Columns;
  if (Columns > oldColumns) {
    if (HiddenRight >= 0) {
      for (int i = ScrollPos + 1; i <= LastVisible; ++i) {
        SizeList(i);
        PlaceList(i, i - ScrollPos);
      }
      // Columns past the one the selection opens do not belong to it, so their old entries must be
      // gone before they come into view.
      for (int i = CurrentState.GetListIndex() + 2; i <= LastVisible; ++i) List(i)->ClearEntries();
      for (int i = oldLast + 1; i <= LastVisible; ++i) ShowList(i, true);
    } else {
      for (int i = oldLast + 1; i <= ListCount; ++i) PlaceList(i, i - ScrollPos);
      while (ListCount < LastVisible) AddList();
      for (int i = ScrollPos + 1; i <= LastVisible; ++i) SizeList(i);
      for (int i = oldLast + 1; i <= LastVisible; ++i) ShowList(i, true);
    }
    if (ShowDetails() && WideIndex != 0) {
      // A wide list that was last in view had no room for its details and now gets them; one that
      // has become the last loses them.
      if (WideIndex == oldLast) {
        SetWide(WideIndex, true);
        ShowList(WideIndex + 1, false);
      } else if (WideIndex == LastVisible) {
        SetWide(WideIndex, false);
        ShowList(WideIndex + 1, false);
      }
    }
  } else if (Columns < oldColumns) {
    for (int i = LastVisible + 1; i <= oldLast; ++i) ShowList(i, false);
    for (int i = ScrollPos + 1; i <= LastVisible; ++i) SizeList(i);
    if (ShowDetails() && WideIndex != 0 && WideIndex == LastVisible) {
      SetWide(WideIndex, false);
      ShowList(WideIndex + 1, false);
    }
  }
  if (height() != Height) {
    resize(width(), Height);
    // Sized again after the resize, because SizeList reads the panel's current height.
    for (int i = ScrollPos + 1; i <= LastVisible; ++i) SizeList(i);
  }
  WatchVisibleColumns();
}

// ---- Refreshing -------------------------------------------------------------------------------

void TBrowsePanel::RefreshDirectory(const std::string& Dir) {
  const std::string d = dos::WithoutBackslash(Dir);
  // Depth gives the column: the root is in 2, C:\A in 3. The column may still show another
  // directory of the same depth, which the path comparison below rules out.
  const int level = PathLevel(d) + 1;
  if (level > LastFilled) return;
  TBrowseList* list = FileList(level);
  if (!list) return;
  std::string names;
  int before = 0;
  list->GetSelectedNames(names, before);
  if (!dos::SamePath(list->Directory(), d, dos::RulesOfPath(d))) return;
  // The caret and the scroll position stay where they were, as far as the
  // entries they were on still exist.
  const int caret = list->ItemIndex();
  const std::string caretText = caret >= 0 ? list->EntryText(caret) : std::string();
  const int scrolled = list->verticalScrollBar()->value();
  list->Reload();
  list->SelectNames(names, before);
  if (const int found = caretText.empty() ? -1 : list->IndexOfEntry(caretText); found >= 0)
    list->SetItemIndex(found);
  list->verticalScrollBar()->setValue(scrolled);
  std::string after;
  int now = 0;
  list->GetSelectedNames(after, now);
  if (now != before) {
    // Selected entries vanished: select the directory itself, as a click would.
    if (level == 2) {
      ListSelected(d.substr(0, 2), " ", 1, 1);
    } else {
      // C:\A\B in column 4 becomes a selection of [B] in column 3 with the path C:\A\, which opens
      // the directory again with nothing selected in it.
      const std::size_t slash = d.rfind('\\');
      ListSelected(d.substr(0, slash + 1), dos::NameToEntry(d.substr(slash + 1), true) + " ", 1, level - 1);
    }
  }
  // The reload may have changed the count without a new selection, so it is taken again from the
  // column DoNewPath would choose.
  const int recorded = CurrentState.GetListIndex();
  const bool opensColumn =
      CurrentState.GetNumSelect() == 1 &&
      (recorded == 1 || IsOneDirectory(CurrentState.GetNames(), CurrentState.GetNumSelect()));
  const TColumnList* counted = List(opensColumn ? recorded + 1 : recorded);
  CurrentState.SetItemCount(counted ? counted->ReportedCount() : 0);
}

void TBrowsePanel::Reselect(const std::string& Names, int Count) {
  dos::DosSystem& sys = dos::System();
  // Set again at the end, so the reloads in between do not leave the caller in another current
  // directory.
  const std::string remembered = sys.GetDir(0);
  const int recorded = CurrentState.GetListIndex();
  int l = recorded;
  const std::string path = CurrentState.GetPath();
  if (IsOneDirectory(CurrentState.GetNames(), CurrentState.GetNumSelect())) {
    ++l;
    std::string first;
    std::size_t cursor = 0;
    NextName(first, Names, cursor);
    const std::string target = path + dos::EntryToName(first);
    TBrowseList* list = FileList(l);
    TBrowseList* parent = FileList(l - 1);
    // Names may carry a new name for the open directory. If its column already shows that path, or
    // no names are given, reading the column again is enough; otherwise the parent is read first,
    // so the new entry is there to select, and the column moves to the new path.
    if (list && (list->Directory() == target || Count == 0)) {
      list->Reload();
    } else if (list && parent) {
      parent->Reload();
      parent->SelectNames(Names, Count);
      list->SetDirectory(target);
    }
  } else {
    // A drive is selected in column 1, but its contents are in the root's column 2.
    if (l == 1) l = 2;
    if (TBrowseList* list = FileList(l)) {
      list->Reload();
      list->SelectNames(Names, Count);
    }
  }
  if (Count != 0)
    CurrentState.SetState(path, Names, Count, recorded, ScrollPos, CurrentState.GetItemCount());
  sys.ChDir(remembered);
  WatchVisibleColumns();
}

void TBrowsePanel::ApplyViewOptions(bool Force) {
  std::string path, names;
  int numSelect = 0, listIndex = 0, scrollPos = 0;
  // Copies are taken because GoTo rewrites CurrentState while it still uses its arguments.
  CurrentState.GetState(path, names, numSelect, listIndex, scrollPos);
  for (int i = 2; i <= ListCount; ++i) {
    TBrowseList* list = FileList(i);
    list->SetFilter(FileTypeFromPreferences(), Preferences().FileMask);
    if (!ShowDetails()) list->DetailsOff();
    // These lists may have been hidden beside a wide one; with details still on, GoTo hides the
    // covered one again.
    if ((i == listIndex + 1 || i == listIndex + 2) && (i <= LastFilled || i <= LastVisible)) list->show();
  }
  // UseLeft is false, so the panel keeps its recorded scroll position.
  GoTo(path, names, numSelect, listIndex, scrollPos, false, Force);
}

// ---- Settings ------------------------------------------------------------------------------------

void TBrowsePanel::SaveState(TIniFile& Ini) {
  const std::string& names = CurrentState.GetNames();
  const std::string& path = CurrentState.GetPath();
  TIniRec& r = Ini.IniRec;
  // A path too long for its field is not stored: the next start then shows no path.
  const bool fits = path.size() <= kPathFieldLimit;
  // Index 0 makes GoTo return at once when this is loaded.
  r.Int1 = fits ? CurrentState.GetListIndex() : 0;
  r.Int2 = CurrentState.GetScrollPos();
  r.Int3 = int(names.size()) + 1;
  r.Int4 = ChunkCount(names.size());
  r.Str1 = fits ? path : std::string();
  r.Int6 = CurrentState.GetNumSelect();
  // The header goes before the chunks, since LoadState learns from it how many to read.
  Ini.WriteRec();
  WriteTextChunks(Ini, names);
}

void TBrowsePanel::LoadState(TIniFile& Ini) {
  Ini.ReadRec();
  const TIniRec& r = Ini.IniRec;
  // Copied out before the chunks are read, because r refers to the record buffer inside Ini.
  const int length = r.Int3, chunks = r.Int4, numSelect = r.Int6;
  const std::string path = r.Str1.str();
  // A damaged record must not build thousands of columns: the selection's
  // column is at most the one after the path's last directory, and the
  // panel never scrolls past it.
  const int lastColumn = dos::PathDepth(path) + 2;
  const int listIndex = std::clamp(int(r.Int1), 0, lastColumn), scrollPos = std::clamp(int(r.Int2), 0, lastColumn);
  // Read even if GoTo then rejects the path, so that the file position moves past the chunks. A
  // negative stored length counts as 0.
  const std::string text = ReadTextChunks(Ini, std::max(0, length) + 3, chunks);
  GoTo(path, text, numSelect, listIndex, scrollPos, true, true);
}

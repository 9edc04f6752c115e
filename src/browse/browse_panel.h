#pragma once
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/column_lists.h"
#include "browse/directory_watch.h"
#include "platform/vcl/drag_drop.h"
#include "platform/vcl/panel.h"
#include "fileops/icon_kinds.h"

class TIniFile;

// The last selection the browse panel reported.
class TCurrentState {
 public:
  TCurrentState() = default;
  virtual ~TCurrentState() = default;
  virtual void SetState(const std::string& Path, const std::string& Names, int NumSelect, int ListIndex,
                        int ScrollPos, int ItemCount);
  virtual void GetState(std::string& Path, std::string& Names, int& NumSelect, int& ListIndex,
                        int& ScrollPos) const;
  virtual void SetScrollPos(int Value) { scrollPos_ = Value; }
  virtual void SetItemCount(int Value) { itemCount_ = Value; }
  virtual const std::string& GetPath() const { return path_; }
  virtual const std::string& GetNames() const { return names_; }
  virtual int GetListIndex() const { return listIndex_; }
  virtual int GetNumSelect() const { return numSelect_; }
  virtual int GetItemCount() const { return itemCount_; }
  int GetScrollPos() const { return scrollPos_; }

 private:
  std::string path_;
  std::string names_;
  int numSelect_ = 0;
  int listIndex_ = 0;
  int scrollPos_ = 0;
  int itemCount_ = 0;
};

// The row of list columns: column 1 the drive list, column 2 the selected
// drive's root, each further column the directory selected in the one
// before it. Columns step by 154 pixels; in the details view one list is
// drawn double width and covers the column after it.
class TBrowsePanel : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TBrowsePanel(QWidget* owner);
  ~TBrowsePanel() override;

  // Builds the drive list (column 1) from the panel's pictures.
  virtual void Loaded();

  virtual void PlaceList(int Index, int Column);
  virtual void SizeList(int Index);
  virtual void AddList();
  // The OnSelect handler of every list: fills the next column for a drive
  // or one directory, empties the later columns, reports the new path. A
  // drive or directory that cannot be read puts the drive list back on
  // LastDrive without a message.
  virtual void ListSelected(const std::string& Path, const std::string& MultiString, int NumSelect, int ListIndex);
  virtual void ClearAll();
  // Re-reads after a rename or a new directory and selects Names.
  virtual void Reselect(const std::string& Names, int Count);
  virtual void SaveState(TIniFile& Ini);
  virtual void LoadState(TIniFile& Ini);
  virtual void ApplyViewOptions(bool Force);
  virtual void Layout(int Height, int Width, int Columns);
  virtual void ScrollTo(int NewPos);
  // Navigates to Path (a drive text for ListIndex 1, else a directory
  // ending in "\") and selects MultiString in list ListIndex. NewLeft < 0
  // places the selection at the right end of the view; UseLeft false keeps
  // the scroll position. Nothing happens for a path that does not exist.
  virtual void GoTo(const std::string& Path, const std::string& MultiString, int NumSelect, int ListIndex,
                    int NewLeft, bool UseLeft, bool Force);
  // Re-reads the column showing Dir, if any.
  virtual void RefreshDirectory(const std::string& Dir);
  // Re-reads every column in view at once, keeping selections and scroll
  // positions (View > Refresh).
  void RefreshVisible();
  // Checks the change stamps of the floppy images behind the columns in
  // view (the information bar's timer calls it every second).
  void PollChanges();
  // The directories the panel watches: those of the columns in view.
  const std::vector<std::string>& WatchedDirectories() const { return watched_; }
  // The column keys of list ListIndex: Right opens the selected drive or
  // directory's column and selects its first entry; Left and Backspace go
  // back to the column on the left; F2 asks for a rename (OnRenameKey).
  // Selections made this way are reported as the same click would be.
  virtual void ColumnKey(int ListIndex, int Key);

  int GetColumns() const { return Columns; }
  // The list of a column (nullptr beyond ListCount); FileList for columns >= 2.
  TColumnList* List(int index) const;
  TBrowseList* FileList(int index) const;
  TDriveList* DriveList() const;

  int ListCount = 0;
  int Columns = 1;
  int ScrollPos = 0;
  int LastVisible = 1;
  int LastFilled = 0;
  int HiddenRight = 0;
  int WideIndex = 2;
  std::string LastDrive;
  QPixmap FloppyBMP, HDriveBMP, CDROMBMP, NetDriveBMP, ArrowBMP;
  TMyNewPathEvent OnNewPath;
  TBrowseListDblClickEvent OnBrowseListDblClick;
  // F2 in a column: the owner starts renaming the current icon's label.
  std::function<void()> OnRenameKey;
  // A directory in view changed on disk: the owner re-reads it
  // (RefreshDirectory) and updates what depends on it. Unassigned, the
  // panel re-reads the directory itself.
  std::function<void(const std::string& Dir)> OnDirChanged;
  // Drags of a list's selection, and drags over and drops on a list's
  // directory and drive entries (named by their full DOS paths): the owner
  // carries them out as the path-row icons of those entries would.
  std::function<void(int ListIndex, Qt::KeyboardModifiers Shift)> OnListDrag;
  std::function<void(const std::string& FullPath, QWidget* Source, vcl::TDragState State, bool& Accept)>
      OnEntryDragOver;
  std::function<void(const std::string& FullPath, QWidget* Source)> OnEntryDrop;
  TCurrentState CurrentState;

 protected:
  virtual void DoNewPath(const std::string& Path, const std::string& MultiString, int NumSelect, int NewLeft,
                         int ListIndex);
  virtual void ListDblClick();

 private:
  // Hands a list's drags and the drops on its entries to the owner.
  void WireDragAndDrop(TColumnList* list);
  bool ShowDetails() const;
  int FileTypeFromPreferences() const;
  void SetWide(int index, bool wide);
  void ShowList(int index, bool show);
  void EmptyList(int index);
  // Watches the directories of the columns in view (after every change of them).
  void WatchVisibleColumns();
  void DirectoriesChanged(std::vector<std::string> dirs);
  TDirectoryWatch* watch_ = nullptr;
  std::vector<std::string> watched_;

  std::vector<TColumnList*> lists_{nullptr};  // [0] unused; [1] the drive list
};

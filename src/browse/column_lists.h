#pragma once
#include <QListView>
#include <QPixmap>
#include <functional>
#include <string>
#include <string_view>

#include "browse/file_list_model.h"
#include "browse/list_painter.h"
#include "platform/dos/attributes.h"
#include "platform/dos/name_rules.h"

// The selection report of a column list: the directory (with a trailing
// backslash; the drive text for the drive list), the names list of the
// selected entries, their number, and the list's column.
using TListSelectEvent =
    std::function<void(const std::string& Path, const std::string& MultiString, int NumSelect, int ColumnIndex)>;

// File type set of a file list: the DOS attribute bits, and Normal (which
// adds nothing to the search mask; every list includes it).
enum TFileTypeBits : int {
  ftReadOnly = dos::faReadOnly,
  ftHidden = dos::faHidden,
  ftSystem = dos::faSysFile,
  ftVolumeID = dos::faVolumeID,
  ftDirectory = dos::faDirectory,
  ftArchive = dos::faArchive,
  ftNormal = 0x80,
};



// One column of the browse panel: a list box of entries that reports every
// change of selection the user makes (mouse or keyboard) through OnSelect.
// Selections made by the program report nothing.
class TColumnList : public QListView {
  Q_OBJECT
 public:
  explicit TColumnList(QWidget* owner);

  int ColumnIndex = 0;
  TListSelectEvent OnSelect;
  std::function<void()> OnDblClick;
  // The keys that walk between columns or act on the current icon (Right,
  // Left, Backspace, F2), handed to the owner with the list's column.
  std::function<void(int ColumnIndex, int Key)> OnColumnKey;

  // A press on a selected entry and a move beyond kDragThreshold pixels
  // drags the list's selection: the owner carries the drag out (the
  // path-row icon of the selection does) and returns when it has ended.
  std::function<void(int ColumnIndex, Qt::KeyboardModifiers Shift)> OnBeginDrag;
  static constexpr int kDragThreshold = 5;
  // The full DOS path of the directory or drive entry at a viewport
  // position, which takes drops as its icon would; "" for a file or no entry.
  virtual std::string DropPathAt(QPoint pos) const = 0;

  // Letters typed within this many milliseconds of each other add up to
  // one name prefix for the type-ahead.
  static constexpr int kTypeAheadInterval = 1000;
  // The type-ahead's clock in milliseconds (a steady clock; tests set their own).
  std::function<qint64()> TypeAheadClock;

  // Makes `row` the one selected entry and the caret, scrolls it into
  // view, and reports it as a click on it would.
  void SelectAndReport(int row);
  // Reports the selection as a click on the caret entry would.
  void ReportSelection() { Report(); }

  virtual void SetColumnIndex(int Index);
  // Frees every entry and empties the list.
  virtual void ClearEntries() = 0;

  int Count() const;
  // The DOS error that kept the column's directory from being read (0
  // when it was read): such a column is empty without being an empty
  // directory.
  int ReadError() const { return readError_; }
  // What the information bar counts: the entries, or minus the DOS error.
  int ReportedCount() const { return readError_ ? -readError_ : Count(); }
  // The caret item, -1 when none.
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const;

 protected:
  // The click notification: called after every change of selection by the user.
  virtual void SelectionChanged() = 0;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Starts watching the selection model (after setModel).
  void WatchSelection();
  // Marks the selection as reported, so programmatic changes stay silent.
  void MarkReported() { unreported_ = false; }
  int readError_ = 0;

 private:
  void Report();
  // Selects the next entry whose name starts with the letters typed within
  // the interval; false when `text` is not type-ahead input.
  bool TypeAhead(const QString& text);
  bool unreported_ = false;
  // The press that may start a drag: where it was, and whether it fell on
  // one of several selected entries (whose selection then waits for the
  // release, so the whole selection can be dragged).
  QPoint pressPos_;
  bool dragPending_ = false;
  bool selectOnRelease_ = false;
  QString typed_;
  qint64 lastTyped_ = 0;
};

// A file list column: the entries of one directory, read with the list's
// mask and file types, ordered by the view preferences, painted with
// glyphs (and sizes, dates and times in the details view).
class TBrowseList : public TColumnList {
  Q_OBJECT
 public:
  explicit TBrowseList(QWidget* owner);
  ~TBrowseList() override;

  // How the entries are painted (the details view, the glyphs...).
  TFileListLook Look;

  // The directory shown ("C:\dir", as the DOS layer spells it; empty: none).
  const std::string& Directory() const { return directory_; }
  // Assigning the directory (see SetDirectoryPath).
  void SetDirectory(const std::string& path) { SetDirectoryPath(path); }
  const std::string& Mask() const { return mask_; }
  int FileType() const { return fileType_; }

  // Re-reads Directory; raises the DOS layer's EInOutError when it is no
  // longer a directory (the list then keeps its entries). The current
  // directory is left as it is.
  virtual void Reload();
  // Empty: Directory becomes empty. Not an existing directory: the list is
  // emptied. Otherwise the directory is made current and read; a file part
  // with wildcards becomes the mask, a file name is selected. Raises
  // EInOutError when a part is not a directory.
  virtual void SetDirectoryPath(const std::string& EditText);
  // Reads the directory Dir (a full DOS path) into the (empty) list.
  virtual void ScanDirectory(const std::string& Dir, int Attributes, const std::string& Masks);
  // Splits EditText into drive, directory and file parts: DirPart becomes
  // the directory's full path after "X:" (a relative part taken from the
  // drive's current directory; a file part naming a subdirectory joins it).
  // Changes no current directory; raises EInOutError when the directory
  // part is not one.
  virtual void SplitPath(const std::string& EditText, char& Drive, std::string& DirPart, std::string& FilePart);
  // Selects exactly the entries of the names list (its first Count entries)
  // that the list holds, comparing by the drive's name rules.
  virtual void SelectNames(const std::string& Names, int Count);
  // The selected entries in list order, each followed by one space.
  virtual void GetSelectedNames(std::string& Names, int& Count) const;
  // Stores the file types and mask; the caller re-reads.
  virtual void SetFilter(int FileType, const std::string& Mask);
  void ClearEntries() override;
  virtual void DetailsOn();
  virtual void DetailsOff();

  // The caret item's text when it is selected, else "".
  std::string GetSelectedName() const;
  // Makes the entry of that file name the (selected) caret item.
  void SelectName(const std::string& Name);
  std::string DropPathAt(QPoint pos) const override;

  const TFileListModel& Model() const { return model_; }
  std::string EntryText(int index) const { return model_.Entry(index).Text; }
  // Finds the entry with this text by the drive's name rules; -1 when none.
  int IndexOfEntry(const std::string& text) const;
  const dos::NameRules& Rules() const { return rules_; }
  // Directory as reports show it: drive letter upper case, the rest by the
  // drive's name rules, one trailing backslash.
  std::string ReportPath() const;

 protected:
  void SelectionChanged() override;

 private:
  TFileListModel model_;
  std::string directory_;
  std::string mask_ = "*.*";
  int fileType_ = ftReadOnly | ftDirectory | ftArchive | ftNormal;
  dos::NameRules rules_ = dos::kHostNameRules;
};

// Column 1: one entry per drive the system knows, with its kind's picture.
class TDriveList : public TColumnList {
  Q_OBJECT
 public:
  explicit TDriveList(QWidget* owner);
  ~TDriveList() override;

  QRect ArrowRect;

  // Fills the list: drives A: to Z: that exist, pictured by kind (CD-ROM
  // first, then fixed, removable, remote).
  virtual void Loaded();
  // Selects the entry with that text (letters without regard to case);
  // nothing selected when there is none.
  virtual void SelectDrive(const std::string& Name);
  void ClearEntries() override;
  std::string DropPathAt(QPoint pos) const override;

  const TDriveListModel& Model() const { return model_; }
  std::string EntryText(int index) const { return model_.At(index).Text; }

 protected:
  void SelectionChanged() override;

 private:
  TDriveListModel model_;
};

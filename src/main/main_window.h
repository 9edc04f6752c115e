#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "browse/browse_panel.h"
#include "icons/info_bar.h"
#include "icons/resizer.h"
#include "icons/path_panel.h"
#include "icons/shelf.h"
#include "platform/vcl/drag_drop.h"
#include "settings/preferences.h"

class QAction;
class QMenu;
class TIniFile;

// The horizontal snapping of the main window: the number of browse columns
// and the client width (C·154 + 26) for a client width the user gave, with
// at least one column, and one column fewer (but never none) when the
// screen is narrower.
struct TSnappedWidth {
  int Columns;
  int ClientWidth;
};
TSnappedWidth SnapClientWidth(int clientWidth, int screenWidth);

// The main window: five panels stacked from top to bottom (shelf, resizer,
// path panel, browse panel, status bar), all with the left edge 7; the
// client width is kept to a whole number of browse columns. Creating it
// runs the start-up sequence (settings read, panels placed), then creates
// every dialog of the program, owned by the window; destroying it after it
// was shown writes the settings file.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  static constexpr int L = 7;  // the panels' shared left edge

  // Panels.
  TShelf* Shelf1 = nullptr;
  TResizer* Resizer1 = nullptr;
  TScrollPanel2* ScrollPanel21 = nullptr;
  TBrowsePanel* BrowsePanel1 = nullptr;
  TInfoBar* InfoBar1 = nullptr;

  // Menus and items.
  QMenu *File1 = nullptr, *Disk1 = nullptr, *View1 = nullptr, *Options1 = nullptr, *Help1 = nullptr;
  QAction *Open1 = nullptr, *Copy1 = nullptr, *Move1 = nullptr, *Delete1 = nullptr, *Edit1 = nullptr,
          *PrintSetup1 = nullptr, *Print1 = nullptr, *Associate1 = nullptr, *CreateDirectory1 = nullptr,
          *Run1 = nullptr, *FileSearch1 = nullptr, *Properties1 = nullptr, *Exit1 = nullptr;
  QAction *InsertDiskImage1 = nullptr, *NewDiskImage1 = nullptr, *EjectDisk1 = nullptr, *CopyDisk1 = nullptr,
          *FormatDisk1 = nullptr, *LabelDisk1 = nullptr;
  // Shift+Del, outside the menu: Delete for good; enabled with Delete1.
  QAction* DeleteForGood1 = nullptr;
  QAction *ListDirectoriesFirst1 = nullptr, *ListFilesFirst1 = nullptr, *MixFilesandDirectories1 = nullptr,
          *Name1 = nullptr, *FileDetails1 = nullptr, *SortbyName1 = nullptr, *SortbyType1 = nullptr,
          *SortbySize1 = nullptr, *SortbyDate1 = nullptr, *ByFileType1 = nullptr, *Refresh1 = nullptr;
  QAction *Confirmation1 = nullptr, *ShowStatusBar1 = nullptr, *SaveSettingsOnExit1 = nullptr;
  QAction *Contents1 = nullptr, *SearchforHelpOn1 = nullptr, *HowtoUseHelp1 = nullptr, *About1 = nullptr;

  // Own fields.
  int ResizerPos = 0;
  bool PropertiesShown = false;
  bool Creating = false;
  std::unique_ptr<TIniFile> IniFile;
  bool WindowShown = false;
  std::string HelpFileName;

  // The client area (below the menu bar) that holds the panels.
  QWidget* Client() const { return client_; }
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  // The status-bar reserve: 18 pixels with the status bar shown, 6 without.
  int StatusReserve() const;

  // Window events.
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void FormResize();
  void Resizer1Grow(QObject* Owner, int GrowPos);
  void Resizer1GrowDone(QObject* Owner, int GrowPos);
  void ScrollPanel21Scroll(QObject* Sender, TScrollCode ScrollCode, int& ScrollPos);

  // Panel events routed here.
  void BrowsePanel1NewPath(const std::string& NewPathName, const std::string& MultiString, int NumSelect,
                           int newLeft, IconKindType SelectType, int PathLength);

  // Handlers of the panels' events.
  void Shelf1IconClick(QObject* Sender, const std::string& Path, const std::string& Selected);
  void ScrollPanel21IconClick(QObject* Sender, const std::string& Path, const std::string& Selected);
  void BrowsePanel1BrowseListDblClick();
  // F2 in a browse column: the current icon's label takes a new name.
  void BrowsePanel1RenameKey();
  // A column list's selection dragged: the path-row icon of that selection
  // is dragged. A drag over or a drop on a directory or drive entry of a
  // column: handled as that entry's icon would handle it.
  void BrowsePanel1ListDrag(int ListIndex, Qt::KeyboardModifiers Shift);
  void BrowsePanel1EntryDragOver(const std::string& FullPath, QWidget* Source, vcl::TDragState State, bool& Accept);
  void BrowsePanel1EntryDrop(const std::string& FullPath, QWidget* Source);
  void DirUpdate(QObject* Sender, const std::string& UpdateDir);
  void Shelf1DragOver(QWidget* Source, int X, int Y, vcl::TDragState State, bool& Accept);
  // The rename notification an icon sends after renaming its entry.
  void IconRenamed();

  // Menu commands.
  void Open1Click();
  void Copy1Click();
  void Move1Click();
  void Delete1Click();
  // Shift+Delete: the same questions, and the entries are deleted for good
  // rather than moved to the Trash.
  void DeleteForGood1Click();
  void Edit1Click();
  void PrintSetup1Click();
  void Print1Click();
  void Run1Click();
  void FileSearch1Click();
  // Takes the browse panel to a search result (a full path): its directory's
  // column, with the entry selected (a directory in brackets).
  void GoToSearchResult(const std::string& Found);
  void Associate1Click();
  void CreateDirectory1Click();
  void ByFileType1Click();
  // Re-reads every column in view at once (F5).
  void Refresh1Click();
  void Properties1Click();
  void ListDirectoriesFirst1Click();
  void ListFilesFirst1Click();
  void MixFilesandDirectories1Click();
  void SortbyName1Click();
  void SortbyDate1Click();
  void SortbyType1Click();
  void SortbySize1Click();
  void Name1Click();
  void FileDetails1Click();
  void Confirmation1Click();
  void ShowStatusBar1Click();
  void SaveSettingsOnExit1Click();
  void Contents1Click();
  void SearchforHelpOn1Click();
  void HowtoUseHelp1Click();
  void About1Click();
  void Exit1Click();
  // Disk menu.
  void InsertDiskImage1Click();
  void NewDiskImage1Click();
  void EjectDisk1Click();
  void CopyDisk1Click();
  void FormatDisk1Click();
  void LabelDisk1Click();
  // After the disk in a drive changed: the columns, icons and information
  // bar show the drive as it is now.
  void DiskInDriveChanged(int drive);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The icon a column entry under a drag stands in for (never shown).
  TFileIcon2* ColumnDropIcon(const std::string& FullPath);
  QPointer<TFileIcon2> columnDropIcon_;
  void DeleteSelection(bool forGood);
  void CreatePanels();
  void CreateMenus();
  void CreateDialogs();
  void SetMenusEnabled(bool enabled);
  void ReadSettings();
  void PlacePanels(bool useSavedLayout);
  void ApplyPreferences();
  void WriteSettings();
  void CloseIniQuietly();
  // Tells the user, once, what damage the associations store found in its
  // file when it was loaded, and where the damaged part was put.
  void TellDamagedAssociations();
  // A close request while a long operation runs: asks whether to stop it;
  // on Yes it stops at its next safe point and the window then closes.
  void AskToStopLongOperation();
  void SetListOrder(TListOrder order);
  void SetSortKey(TSortKey key);
  // A click on a shelf or path panel icon: the browse panel goes there;
  // UseLeft lets it recompute its first visible column (shelf) or keeps it.
  void IconClicked(QObject* Sender, const std::string& Path, const std::string& Selected, bool UseLeft);

  // Sets the window to the snapped client width once a burst of resizes is over.
  void SnapWindow();
  int ScreenWidth() const;

  QWidget* client_ = nullptr;
  bool resizing_ = false;
  bool askingToStop_ = false;
  QTimer snapTimer_;
  int refusedWidth_ = -1;  // a width the window kept after it was asked to snap
};

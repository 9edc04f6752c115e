#pragma once
#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fileops/transfer.h"
#include "platform/vcl/drag_drop.h"
#include "platform/vcl/panel.h"
#include "fileops/icon_kinds.h"

class QLabel;
class QLineEdit;
class TIniFile;

// The small white panel on the main window that shows an icon's full path
// while the right mouse button is held on the icon.
class TNamePopUp : public vcl::TPanel {
  Q_OBJECT
 public:
  explicit TNamePopUp(QWidget* owner);
  QLabel* PopUpLabel;
};

// The large icon that stands for a drive, a directory, a file, several
// entries or the Home place: a 32 x 32 picture with a one-line label under
// it. It can be clicked, double-clicked to open its file, dragged onto the
// program's icons and panels or onto another program's window, renamed
// through its label, and it receives drops when it stands for a directory
// or a drive. SetContents is the one way to give an icon its contents.
class TFileIcon2 : public QWidget {
  Q_OBJECT
 public:
  // Indexes of the shared picture table; 0 to 5 are the kinds' defaults
  // (DriveIco, DirIco, UnknIco, WorldIco, MultiIco, UnknIco).
  enum PictureIndex {
    piDrive, piDirectory, piFile, piHome, piMultiple, piUnknown, piExe, piGhost, piFloppy, piCDROM,
    piNetDrive, piOpenDir, piOpenHDrive, piOpenFloppy, piOpenNetDrive,
  };
  static constexpr int kPictures = 15;
  static constexpr int kDragThreshold = 5;  // pixels the pointer must move beyond

  explicit TFileIcon2(QWidget* owner);
  ~TFileIcon2() override;

  // Contents. Names is the names list of the icon's entries (a drive: its
  // two characters such as C:); an empty Caption lets the icon build its
  // label. The icon is rebuilt only when Names, Path (ignoring case) or
  // the kind changed, or it shows the ghost.
  void SetContents(const std::string& Path, const std::string& Names, int NumSelect, IconKindType Kind,
                   const std::string& Caption);
  void SetStandardSize();
  static TFileIcon2* CloneIcon(QWidget* Owner, const TFileIcon2& Source);

  void SetRenameAllowed(bool allowed) { RenameAllowed = allowed; }
  void SetCopyIcon(bool copy) { CopyIcon = copy; }
  bool IsEditing() const { return Editing; }
  const std::string& GetPath() const { return Path; }
  const std::string& GetNames() const { return Names; }
  int GetNumSelect() const { return NumSelect; }
  IconKindType GetKind() const { return Kind; }
  QLabel* GetImage() const { return Image; }
  QLineEdit* GetNameEdit() const { return NameEdit; }
  std::string LabelText() const;
  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);

  void FireIconRemoved();
  void FireDirUpdate(const std::string& Dir);

  // The fifteen pictures every icon draws from, in PictureIndex order.
  static void SetPictureTable(const std::array<QPixmap, kPictures>& pictures);
  static const QPixmap& PictureTable(int index);
  // The picture of a drive of that kind, drawn open while a drag is over it.
  static PictureIndex DrivePicture(TDriveKind Kind, bool Open);

  // What the icon stands for, as the transfer engine and the Properties
  // window take it.
  TIconEntries Entries() const;
  // Shows how a drag over the icon wants it to look (directory and drive icons).
  void ShowDropLook(TDropLook Look);

  // Persistence in the settings file: SaveToIni writes the icon header
  // fields (the caller sets Int1) and the chunks of the names list;
  // LoadFromIni reads them after the caller has read the header record.
  virtual void SaveToIni(TIniFile& Ini);
  virtual void LoadFromIni(TIniFile& Ini);

  // Renaming through the label.
  virtual void BeginRename();
  virtual void EndRename();
  virtual void RememberName();
  // The rename started from the keyboard (F2): the label takes the focus
  // with its name selected; Enter ends the rename, Escape cancels it, and
  // the focus then goes back where it was.
  void RenameFromKeyboard();
  // Puts the label back as it was before the rename began; nothing changes on disk.
  void CancelRename();
  // The label as the icon shows it: the name, elided with "…" when it does
  // not fit the icon's width (the whole name is then the tooltip).
  QString ShownLabel() const;
  // Opens the icon's one file with the shell (double click).
  virtual void OpenFile();

  // The entries' full DOS paths, as a drop onto another program hands them
  // over: Path + each entry, brackets removed.
  std::vector<std::string> DroppedFileNames() const;

  // The pointer handlers, public so that owners and tests can drive them
  // with the icon's own coordinates.
  void IconMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void IconMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  void IconMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void Click();
  // Drags the icon's entries now, as a press and a move beyond the
  // threshold would (a column list hands its drags to the path-row icon of
  // its selection this way); returns when the drag has ended.
  void BeginDrag(Qt::KeyboardModifiers Shift);

  std::function<void(QObject* Sender)> OnClick;
  std::function<void(QObject* Sender, vcl::DragEnd End)> OnEndDrag;
  TIconRemovedEvent OnIconRemoved;
  TDirUpdateEvent OnDirUpdate;

  // State the panels and the transfer engine use.
  int DownX = 0, DownY = 0;
  bool DragStarted = false;
  bool OverForeignWindow = false;
  TTransferAnswers Answers;  // those of the last drop on the icon
  std::string OldName;
  IconKindType Kind = ikBlank;
  int PictureKind = -1;
  std::string Path;
  std::string Names = " ";
  int NumSelect = 0;
  bool CopyIcon = true;
  bool Editing = false;
  bool RenameAllowed = true;
  bool CopyDrag = true;
  TDriveKind DriveType = dkFixed;  // the drive of a drive or directory icon
  TNamePopUp* NamePopUp = nullptr;
  int PopUpX = -1, PopUpY = -1;
  bool ButtonDown = false;
  Qt::KeyboardModifiers LastShift;
  int ForeignCursor = 1;

  // Where drops land: the transfer engine's handlers for directory and
  // drive icons, a refusal for every other kind.
  vcl::DropTarget* Drop() const { return drop_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayoutNameEdit();
  void FitNameEditToName();
  void SetLabel(const std::string& text);
  void ShowGhost();
  // The picture of a directory or drive icon when no drag is over it.
  void ShowClosedPicture();
  void ReturnFocus();
  void SetFilePicture();
  void SetDrivePicture();
  void InstallDropHandlers();
  void ShowPopUp(int X, int Y);
  void StartDrag();
  std::string EntryName() const;  // the one entry's name (brackets and escapes removed)

  QLabel* Image;
  QLineEdit* NameEdit;
  QPixmap picture_;
  vcl::DropTarget* drop_;
  std::string label_;             // the whole label text
  int widthBeforeRename_ = -1;    // the icon's width, while a rename widens it
  QPointer<QWidget> focusBack_;  // where a keyboard rename returns the focus
};

// The drag-over and drop handlers of directory and drive icons; T is the
// icon they belong to. Sender is the control dropped on (the icon itself),
// or the main window for the Copy and Move commands: then the keyboard is
// not consulted and the source's LastShift alone decides. The work is the
// transfer engine's (fileops/transfer.h); errors raised by a drop reach the
// caller after the directories it changed have been reported.
void DirectoryDragOver(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y, vcl::TDragState State,
                       bool& Accept);
void DriveDragOver(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y, vcl::TDragState State, bool& Accept);
void DropOnDirectory(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y);
void DropOnDrive(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y);

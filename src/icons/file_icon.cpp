/*
 * Shows a file, directory, drive or group of files as a picture with a label, and lets the user
 * open, rename, drag and drop on it. SetContents is the main way in: it stores the path and names,
 * then picks label, drop handlers and picture by Kind. Mouse events go through the Icon...
 * methods, where a press turns into either a click or a drag. Renaming runs through the label's
 * event filter, with Editing telling whether the label holds typed text or label_. PictureKind
 * follows the picture apart from Kind, so that a ghost still knows what it stands for.
 */
#include "icons/file_icon.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMouseEvent>

#include "fileops/extension_list.h"
#include "fileops/file_helpers.h"
#include "fileops/launch.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win_gui/private_copy.h"
#include "platform/win_gui/shell.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"

namespace {

std::array<QPixmap, TFileIcon2::kPictures>& Table() {
  // Built on first use, because a QPixmap must not be created before the application object.
  static std::array<QPixmap, TFileIcon2::kPictures> table;
  return table;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) { return dos::EqualIgnoringAsciiCase(a, b); }

}  // namespace

TNamePopUp::TNamePopUp(QWidget* owner) : vcl::TPanel(owner) {
  SetBevelOuter(bvNone);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  SetColor(QColor(255, 255, 255));
  resize(width(), 25);
  PopUpLabel = new QLabel(this);
  PopUpLabel->move(10, 3);
  hide();
}

TFileIcon2::TFileIcon2(QWidget* owner) : QWidget(owner) {
  setFont(vcl::SystemFont());
  Image = new QLabel(this);
  Image->setGeometry(40, 0, 32, 32);
  // Presses on the picture pass through to the icon, which handles clicks and drags.
  Image->setAttribute(Qt::WA_TransparentForMouseEvents);
  NameEdit = new QLineEdit(this);
  NameEdit->setGeometry(0, 35, 100, 25);
  NameEdit->setFrame(false);
  NameEdit->setReadOnly(true);
  // The text sits at the top of the label, as the classic edit control draws
  // it, so descenders stay inside the 52-pixel icon; a label disabled on
  // the shelf keeps its black text.
  NameEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  NameEdit->setStyleSheet(
      "QLineEdit { background: rgb(192,192,192); color: black; border: none; padding: 0; }");
  NameEdit->installEventFilter(this);
  connect(NameEdit, &QLineEdit::textEdited, this, [this] {
    if (Editing) FitNameEditToName();
  });
  QWidget* main = vcl::Application::MainForm();
  // Belongs to the main window so that it can reach beyond the icon's small area; without one, the
  // owner's window serves.
  NamePopUp = new TNamePopUp(main ? main : (owner ? owner->window() : nullptr));
  drop_ = new vcl::DropTarget(this);
  InstallDropHandlers();
  resize(100, 52);
}

TFileIcon2::~TFileIcon2() {
  // The pop-up lives on the main window but serves this icon alone; it goes
  // with the icon, so rows of icons built again and again leave none behind.
  delete NamePopUp;
}

void TFileIcon2::SetPictureTable(const std::array<QPixmap, kPictures>& pictures) { Table() = pictures; }

const QPixmap& TFileIcon2::PictureTable(int index) { return Table()[std::size_t(index)]; }

void TFileIcon2::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  Image->setPixmap(picture);
}

// Outside a rename the edit may hold a shortened name, so the full one comes from label_.
std::string TFileIcon2::LabelText() const { return Editing ? vcl::FromQ(NameEdit->text()) : label_; }

void TFileIcon2::SetLabel(const std::string& text) {
  label_ = text;
  NameEdit->setText(vcl::ToQ(text));
}

QString TFileIcon2::ShownLabel() const { return Editing ? NameEdit->text() : NameEdit->displayText(); }

std::string TFileIcon2::EntryName() const { return dos::EntryToName(Names); }

void TFileIcon2::SetStandardSize() {
  resize(100, 52);
  Image->setGeometry(40, 0, 32, 32);
}

void TFileIcon2::SetContents(const std::string& NewPath, const std::string& NewNames, int NewNumSelect,
                             IconKindType NewKind, const std::string& Caption) {
  // The same contents are not looked up on disk again. Comparing with PictureKind and not Kind
  // makes an icon that turned into a ghost be checked anew. A change of count or caption alone
  // does not rebuild.
  const bool rebuild = NewNames != Names || !EqualIgnoringCase(NewPath, Path) || int(NewKind) != PictureKind;
  if (rebuild) {
    NameEdit->setReadOnly(true);
    Kind = NewKind;
    // Set before the picture is chosen, since ShowGhost below may replace it.
    PictureKind = NewKind;
    Path = NewPath;
    Names = NewNames;
    NumSelect = NewNumSelect;
    // A given caption wins, then a count such as " 3 Items", then the single entry's name. An
    // entry starting with "[" goes through EntryName; another one is only unescaped.
    if (!Caption.empty())
      SetLabel(Caption);
    else if (NumSelect >= 2)
      SetLabel(" " + std::to_string(NumSelect) + " Items");
    else if (!Names.empty() && Names[0] == '[')
      SetLabel(dos::ShownName(EntryName()));
    else
      SetLabel(dos::ShownName(dos::UnescapeEntryName(Names)));
    // The handlers depend on Kind, which may have just changed.
    InstallDropHandlers();
    switch (Kind) {
      case ikFile: SetFilePicture(); break;
      case ikDirectory:
        if (DirectoryExists(Path + EntryName())) {
          SetPicture(PictureTable(piDirectory));
          if (!Path.empty()) DriveType = DriveKindOfPath(Path);
        } else {
          ShowGhost();
        }
        break;
      case ikDrive: SetDrivePicture(); break;
      default: SetPicture(PictureTable(Kind)); break;
    }
    LayoutNameEdit();
  }
  Image->show();
}

// Looks for the icon of the program that opens the file, then the icon of the file's type, then a
// stock picture. Needs Path to end in a backslash.
void TFileIcon2::SetFilePicture() {
  std::string dir = Path;
  // "C:\DOS\" becomes "C:\DOS"; a root such as "C:\" stays whole.
  if (dir.size() > 3) dir.pop_back();
  if (!DirectoryExists(dir)) {
    ShowGhost();
    return;
  }
  // Makes the ".\\" given to FindExecutable below mean this directory.
  dos::ChDir(dir);  // a failure reaches the caller
  const std::string file = EntryName();
  QPixmap pic;
  std::string program;
  // The newer shell asks its extension list which program a document has.
  std::string asked = file;
  const auto dot = Names.rfind('.');
  // Six characters from the last dot: "run.exe " gives ".exe " with the separator after the name,
  // which is why the compared texts end in a space. A name without a dot gives an empty text and
  // is looked up like a document.
  const std::string ext = dot == std::string::npos ? std::string() : Names.substr(dot, 6);
  if (Preference && Preference->NewShellVersion && ext != ".exe " && ext != ".bat " && ext != ".com " &&
      ext != ".pif ")
    asked = ReadExtensionEntry(file);
  // By the Windows convention, results up to 32 are error codes.
  if (win::FindExecutable(asked, ".\\", program) > 32) {
    QIcon icon = win::ExtractIcon(program);
    if (icon.isNull() && !win::IsProgramFile(Path + file)) {
      // A document whose program has no icon of its own shows its type's.
      if (const auto host = dos::System().HostPath(Path + file)) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(vcl::ToQ(*host));
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
      }
    }
    if (!icon.isNull()) pic = vcl::IconPixmap(icon, 32);
  }
  if (pic.isNull()) pic = PictureTable(win::IsProgramFile(Path + file) ? piExe : piUnknown);
  SetPicture(pic);
  // Comes last so that the ghost replaces whatever picture was found for a file that is gone. A
  // group is not checked.
  if (NumSelect == 1 && !EntryExists(Path + file)) ShowGhost();
}

void TFileIcon2::SetDrivePicture() {
  if (!DirectoryExists(Names)) {
    ShowGhost();
    return;
  }
  // DriveType is also used by ShowDropLook and Entries, so it is kept and not just passed on.
  DriveType = DriveKindOfPath(Names);
  SetPicture(PictureTable(DrivePicture(DriveType, false)));
}

TFileIcon2::PictureIndex TFileIcon2::DrivePicture(TDriveKind Kind, bool Open) {
  // No drop goes onto a CD-ROM, so it has no open picture.
  if (Open) return ByDriveKind(Kind, piOpenFloppy, piOpenHDrive, piOpenHDrive, piOpenNetDrive);
  return ByDriveKind(Kind, piFloppy, piDrive, piCDROM, piNetDrive);
}

TIconEntries TFileIcon2::Entries() const {
  TIconEntries e;
  e.Path = Path;
  e.Names = Names;
  e.NumSelect = NumSelect;
  e.Kind = Kind;
  e.DriveKind = DriveType;
  e.LastShift = LastShift;
  return e;
}

void TFileIcon2::ShowDropLook(TDropLook Look) {
  if (Look == dlGhost) {
    if (PictureKind != piGhost) ShowGhost();
    return;
  }
  // From here on the icon no longer counts as a ghost, even when the look leaves its picture
  // alone; ShowClosedPicture relies on that.
  PictureKind = piDirectory;
  if (Look == dlAsItIs) return;
  const bool open = Look == dlOpen;
  if (Kind == ikDrive)
    SetPicture(PictureTable(DrivePicture(DriveType, open)));
  else
    SetPicture(PictureTable(open ? piOpenDir : piDirectory));
}

void TFileIcon2::ShowClosedPicture() {
  // A drop ends the drag without a leave: the open folder or drive closes
  // before the transfer's questions and progress show.
  if (PictureKind == piGhost) return;
  // Reset before the checks below, which may turn the icon into a ghost.
  PictureKind = Kind;
  if (Kind == ikDirectory) {
    if (DirectoryExists(Path + EntryName()))
      SetPicture(PictureTable(piDirectory));
    else
      ShowGhost();
  } else if (Kind == ikDrive) {
    SetDrivePicture();
  }
}

void TFileIcon2::ShowGhost() {
  SetPicture(PictureTable(piGhost));
  PictureKind = piGhost;
}

void TFileIcon2::InstallDropHandlers() {
  // Directory and drive icons take drops through the transfer engine; an
  // error ending a drop goes to the standard error box.
  switch (Kind) {
    case ikDirectory:
      drop_->OnDragOver = [this](QWidget* source, int x, int y, vcl::TDragState state, bool& accept) {
        DirectoryDragOver(*this, this, source, x, y, state, accept);
      };
      drop_->OnDragDrop = [this](QWidget* source, int x, int y) {
        // Done before the transfer, which may keep the user waiting with questions.
        ShowClosedPicture();
        vcl::Application::Guarded([&] { DropOnDirectory(*this, this, source, x, y); });
      };
      break;
    case ikDrive:
      drop_->OnDragOver = [this](QWidget* source, int x, int y, vcl::TDragState state, bool& accept) {
        DriveDragOver(*this, this, source, x, y, state, accept);
      };
      drop_->OnDragDrop = [this](QWidget* source, int x, int y) {
        ShowClosedPicture();
        vcl::Application::Guarded([&] { DropOnDrive(*this, this, source, x, y); });
      };
      break;
    default:
      // Replaces handlers left from an earlier kind, so an icon that was a directory stops taking
      // drops.
      drop_->OnDragOver = [](QWidget*, int, int, vcl::TDragState, bool& accept) { accept = false; };
      drop_->OnDragDrop = [](QWidget*, int, int) {};
      break;
  }
}

void TFileIcon2::LayoutNameEdit() {
  // A width of -1 means that no rename has widened the icon; otherwise the old width comes back
  // here, before the label is fitted to it.
  if (!Editing && widthBeforeRename_ >= 0) {
    resize(widthBeforeRename_, height());
    widthBeforeRename_ = -1;
  }
  const QFontMetrics fm(NameEdit->font());
  const QString full = vcl::ToQ(label_);
  // The label's width is its text's plus one pixel per character; a name
  // wider than the icon is cut at the right with "…" and shown whole in
  // the tooltip.
  const auto widthOf = [&](const QString& t) { return TextPixelWidth(vcl::FromQ(t), NameEdit->font()) + int(t.size()); };
  QString shown = full;
  // The elision does not know of the extra pixel per character, so the room shrinks until the
  // result fits. In an icon of 100, a text of 95 pixels and 12 characters counts as 107 and has to
  // be cut, though elidedText would pass it whole.
  for (int room = this->width(); widthOf(shown) > this->width() && room > 0; room -= 2)
    shown = fm.elidedText(full, Qt::ElideRight, room);
  const bool elided = shown != full;
  // During a rename the user's text must not be overwritten.
  if (!Editing) NameEdit->setText(shown);
  NameEdit->setToolTip(elided ? full : QString());
  setToolTip(elided ? full : QString());
  const int width = widthOf(shown);
  // Takes the extra pixels off again, so that the text itself is centred on 56, the middle of the
  // picture.
  const int w = width - int(shown.size());
  // Centred under the picture; a label too long for that keeps its end, then
  // its start, inside the icon.
  int left = 56 - w / 2;
  // A text of 80 pixels and 10 characters would start at 16 and end at 106 in an icon of 100, so
  // it moves to 10.
  if (left + width > this->width()) left = std::max(0, this->width() - width);
  NameEdit->setGeometry(left, 35, width, 25);
}

void TFileIcon2::FitNameEditToName() {
  // The edit grows to the whole name: the icon widens to the right as far
  // as its panel reaches (on top of what it covers there, until the rename
  // ends), and a name longer still scrolls with the caret, so its end (the
  // extension) shows while it is typed.
  const int need = QFontMetrics(NameEdit->font()).horizontalAdvance(NameEdit->text()) + 8;
  // Kept from the first call only, as later keystrokes find the icon already widened.
  if (widthBeforeRename_ < 0) widthBeforeRename_ = width();
  const QWidget* panel = parentWidget();
  const int room = panel ? std::max(widthBeforeRename_, panel->width() - x()) : widthBeforeRename_;
  // For an icon 100 wide at x 400 in a panel of 520, room is 120. An edit at 20 that needs 110
  // asks for 130 and gets 120. As room is never below the old width, the clamp's limits stay in
  // order.
  const int iconWidth = std::clamp(NameEdit->x() + need, widthBeforeRename_, room);
  if (iconWidth != width()) {
    resize(iconWidth, height());
    raise();
  }
  // The edit moves left only when its right side has no more room: in the example above it goes
  // from 20 to 10, where 110 pixels fit.
  const int left = std::min(NameEdit->x(), std::max(0, width() - need));
  NameEdit->setGeometry(left, NameEdit->y(), std::min(need, width() - left), NameEdit->height());
}

// Copies the fields and the picture directly, not through SetContents, so the disk is not asked
// again and a ghost stays a ghost.
TFileIcon2* TFileIcon2::CloneIcon(QWidget* Owner, const TFileIcon2& Source) {
  auto* icon = new TFileIcon2(Owner);
  icon->Path = Source.Path;
  icon->NumSelect = Source.NumSelect;
  icon->Names = Source.Names;
  icon->Kind = Source.Kind;
  icon->PictureKind = Source.PictureKind;
  icon->SetLabel(Source.LabelText());
  icon->DriveType = Source.DriveType;
  icon->SetPicture(Source.picture_);
  // A disabled label takes no focus or double click, so a copy cannot be renamed through it.
  icon->NameEdit->setEnabled(false);
  icon->LayoutNameEdit();
  icon->InstallDropHandlers();
  return icon;
}

void TFileIcon2::FireIconRemoved() {
  if (OnIconRemoved) OnIconRemoved(this);
}

void TFileIcon2::FireDirUpdate(const std::string& Dir) {
  if (OnDirUpdate) OnDirUpdate(this, Dir);
}

void TFileIcon2::SaveToIni(TIniFile& Ini) {
  // Int1 is left as the caller set it; only the icon's own fields are filled in.
  TIniRec& r = Ini.IniRec;
  r.Int4 = int(Names.size()) + 1;
  r.Int5 = ChunkCount(Names.size());
  // A path too long for its field is not stored: the icon comes back as a ghost.
  r.Str1 = Path.size() <= 255 ? Path : std::string();
  r.Int6 = NumSelect;
  r.Byte6 = std::uint8_t(Kind);
  Ini.WriteRec();
  WriteTextChunks(Ini, Names);
}

void TFileIcon2::LoadFromIni(TIniFile& Ini) {
  // The caller must have read the icon's record already; only the text chunks after it are read
  // here.
  const TIniRec& r = Ini.IniRec;
  // Copied first, since r refers to Ini's shared record and the chunks are read through the same
  // Ini.
  const int allocated = r.Int4, chunks = r.Int5, count = r.Int6;
  const std::string path = r.Str1.str();
  const IconKindType kind = r.Byte6 <= ikBlank ? IconKindType(r.Byte6) : ikBlank;
  const std::string text = ReadTextChunks(Ini, allocated, chunks);
  SetContents(path, text, count, kind, "");
  NameEdit->setEnabled(false);
}

void TFileIcon2::BeginRename() {
  if (!RenameAllowed || (Kind != ikFile && Kind != ikDirectory)) return;
  // The whole name is edited, not its elided form.
  NameEdit->setText(vcl::ToQ(label_));
  // Called by hand because setText does not emit textEdited, which does this while the user types.
  FitNameEditToName();
  NameEdit->setReadOnly(false);
  Editing = true;
}

void TFileIcon2::RenameFromKeyboard() {
  if (Editing || !NameEdit->isEnabled() || !RenameAllowed || (Kind != ikFile && Kind != ikDirectory)) return;
  // Noted before the label takes the focus, so that ReturnFocus can give it back.
  focusBack_ = QApplication::focusWidget();
  NameEdit->setFocus(Qt::OtherFocusReason);  // the label remembers the old name
  if (!NameEdit->hasFocus()) RememberName();  // a window not active gives no focus event
  BeginRename();
  NameEdit->selectAll();
}

void TFileIcon2::CancelRename() {
  if (!Editing) return;
  // Cleared first, so that LayoutNameEdit puts label_ back in place of the typed text and restores
  // the width.
  Editing = false;
  NameEdit->setReadOnly(true);
  LayoutNameEdit();
}

void TFileIcon2::ReturnFocus() {
  // The QPointer is null if the widget has been deleted meanwhile. The member is cleared first, so
  // one rename returns the focus once.
  QPointer<QWidget> back = focusBack_;
  focusBack_ = nullptr;
  if (back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
}

void TFileIcon2::RememberName() {
  const std::string text = LabelText();
  // Names may hold spaces: only the label's trailing separator goes. The
  // label shows the real name; the entry has its DOS name.
  OldName = dos::DosNameOfHost(!text.empty() && text.back() == ' ' ? text.substr(0, text.size() - 1) : text);
}

void TFileIcon2::EndRename() {
  if (!Editing) return;
  // Read while Editing is still set; afterwards LabelText would return the old label.
  std::string typed = LabelText();
  // Cleared before anything can take the focus: the message box below causes a FocusOut, which
  // calls EndRename again and must find nothing to do.
  Editing = false;
  NameEdit->setReadOnly(true);
  const std::string name = dos::TypedName(typed);
  SetLabel(name.empty() ? typed : dos::ShownName(name));
  // An unchanged name leaves the disk alone. An empty one is never tried and ends like a failed
  // rename, with the message and the old name back.
  if (OldName != name) {
    bool renamed = false;
    if (!name.empty()) {
      try {
        dos::System().RenameFile(Path + OldName, Path + name);
        renamed = true;
      } catch (const dos::EInOutError&) {
      }
    }
    if (renamed) {
      // Entries in Names end with a space, which the label, the extension test and RememberName
      // count on.
      Names = dos::NameToEntry(name, Kind == ikDirectory) + " ";
      vcl::SendRenameNotification();
    } else {
      vcl::MessageDlg("Unable to rename file", vcl::mtWarning, vcl::mbOK, 0);
      SetLabel(dos::ShownName(OldName));
    }
  }
  LayoutNameEdit();
}

void TFileIcon2::OpenFile() {
  if (NumSelect != 1 || Kind != ikFile) return;
  const std::string name = EntryName();
  if (EntryExists(Path + name)) ReportShellResult(ExecuteFile(name, "", Path, win::SW_SHOW), name);
}

std::vector<std::string> TFileIcon2::DroppedFileNames() const {
  std::vector<std::string> names;
  if (Kind == ikDrive) {
    // A drive gives its root: the first two characters, such as "C:", and a backslash.
    names.push_back(Names.substr(0, 2) + "\\");
    return names;
  }
  std::size_t cursor = 0;
  std::string entry;
  // NextName moves the cursor on and leaves the entry empty at the end of the list.
  for (NextName(entry, Names, cursor); !entry.empty(); NextName(entry, Names, cursor))
    names.push_back(Path + dos::EntryToName(entry));
  return names;
}

void TFileIcon2::ShowPopUp(int X, int Y) {
  std::string t;
  if (NumSelect == 1)
    t = dos::ShownName(EntryName());
  else if (NumSelect >= 2)
    t = " (" + std::to_string(NumSelect) + " Items)";
  if (t.empty()) t = LabelText();
  Path = dos::UpperDriveLetter(Path);
  const std::string text = dos::ShownName(Path) + t;
  NamePopUp->PopUpLabel->setText(vcl::ToQ(text));
  NamePopUp->PopUpLabel->adjustSize();
  // The label starts at 10, so the 25 extra pixels leave 15 on its right.
  const int width = TextPixelWidth(text, NamePopUp->PopUpLabel->font()) + 25;
  NamePopUp->resize(width, 25);
  // Remembered so that a move event at the same spot does not hide the pop-up at once.
  PopUpX = X;
  PopUpY = Y;
  QWidget* m = NamePopUp->parentWidget();
  if (!m) return;
  const QPoint o = mapToGlobal(QPoint(0, 0));
  const QRect frame = m->window()->frameGeometry();
  // Converts the icon's screen position into one relative to the main window's frame.
  int top = o.y() - frame.top() - 5;
  int left = o.x() - frame.left() + this->width() / 2 - width / 2;
  left = std::max(left, 4);
  top = std::max(top, 4);
  // Tested after the left limit, so the right edge wins: in a window 600 wide, a pop-up of 200 at
  // 450 moves to 396.
  if (left + width > m->width() - 4) left = m->width() - width - 4;
  if (top + NamePopUp->height() > m->height() - 4) top = m->height() - NamePopUp->height() - 4;
  NamePopUp->move(left, top);
  NamePopUp->raise();
  NamePopUp->show();
}

void TFileIcon2::IconMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  DownX = X;
  DownY = Y;
  DragStarted = false;
  LastShift = Shift;
  ButtonDown = true;
  if (Button == Qt::RightButton) ShowPopUp(X, Y);
}

void TFileIcon2::IconMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (X != PopUpX || Y != PopUpY) NamePopUp->hide();
  LastShift = Shift;
  // A drag already begun must not start again with the next move.
  if (DragStarted) return;
  // Movement along either axis is enough; a smaller shake of the hand remains a click.
  const bool farEnough = std::abs(DownX - X) > kDragThreshold || std::abs(DownY - Y) > kDragThreshold;
  if (!farEnough || !(Buttons & Qt::LeftButton) || !ButtonDown) return;
  BeginDrag(Shift);
}

void TFileIcon2::BeginDrag(Qt::KeyboardModifiers Shift) {
  LastShift = Shift;
  DragStarted = true;
  ForeignCursor = NumSelect > 1 ? 2 : 1;
  CopyDrag = CopyIcon || (Shift & Qt::AltModifier);
  // A move drag takes the icon from its place before the drag starts, while a copy leaves it
  // there.
  if (!CopyDrag) FireIconRemoved();
  if (!isHidden() && !CopyDrag) hide();
  StartDrag();
}

void TFileIcon2::StartDrag() {
  vcl::DragPayload payload;
  payload.foreignCursor = ForeignCursor;
  // Names without a host path are left out of what other programs receive.
  for (const std::string& name : DroppedFileNames())
    if (const auto host = win::PathOrCopyForPrograms(name, false)) payload.hostPaths.push_back(*host);
  // Returns only when the drag is over, so the lines below already handle its end.
  const vcl::DragEnd end = vcl::Drag::Begin(this, payload);
  // The drag's own loop took the button's release.
  ButtonDown = false;
  OverForeignWindow = end == vcl::DragEnd::OnOtherProgram;
  // OverForeignWindow still tells the handler where the drag ended and is cleared after it. The
  // handler must not delete the icon directly, as its members are used afterwards.
  if (OnEndDrag) OnEndDrag(this, end);
  if (end != vcl::DragEnd::Nowhere) OverForeignWindow = false;
}

void TFileIcon2::IconMouseUp(Qt::MouseButton, Qt::KeyboardModifiers Shift, int, int) {
  ButtonDown = false;
  NamePopUp->hide();
  LastShift = Shift;
}

void TFileIcon2::Click() {
  // A press that became a drag does not count as a click.
  if (!DragStarted && OnClick) OnClick(this);
  ButtonDown = false;
}

void TFileIcon2::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  vcl::Application::Guarded([&] { IconMouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
}

void TFileIcon2::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  vcl::Application::Guarded([&] { IconMouseMove(e->buttons(), e->modifiers(), p.x(), p.y()); });
}

void TFileIcon2::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Saved because IconMouseUp clears ButtonDown. The second press of a double click does not set
  // it, so a double click gives one click and not two.
  const bool pressed = ButtonDown;
  vcl::Application::Guarded([&] {
    IconMouseUp(e->button(), e->modifiers(), p.x(), p.y());
    if (pressed && e->button() == Qt::LeftButton && rect().contains(p)) Click();
  });
}

void TFileIcon2::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) vcl::Application::Guarded([&] { OpenFile(); });
}

bool TFileIcon2::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets the label handle the event as well; true ends it here.
  if (watched != NameEdit) return false;
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      vcl::Application::Guarded([&] { BeginRename(); });
      return false;
    case QEvent::FocusIn:
      // Takes the old name before any typing, for EndRename to compare with and rename from.
      vcl::Application::Guarded([&] { RememberName(); });
      return false;
    case QEvent::FocusOut:
      vcl::Application::Guarded([&] { EndRename(); });
      return false;
    case QEvent::KeyPress:
      // Enter ends the rename as leaving the label does; Escape cancels it.
      if (Editing) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
          vcl::Application::Guarded([&] { key == Qt::Key_Escape ? CancelRename() : EndRename(); });
          // Follows the end of the rename, so the FocusOut it causes finds Editing already false.
          ReturnFocus();
          return true;
        }
      }
      return false;
    case QEvent::ShortcutOverride:
      // While renaming, Enter, Escape and Delete belong to the label, not to
      // the menu commands.
      if (Editing) {
        // Accepting makes Qt send the key to the label as an ordinary key press in place of
        // running a shortcut.
        event->accept();
        return true;
      }
      return false;
    default: return false;
  }
}

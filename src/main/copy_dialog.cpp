/*
 * Runs the dialog that Copy and Move share. The constructor only creates the widgets; Arrange then
 * measures them and places them all, so the dialog can grow with the font. SetCurrentDirectory
 * keeps the plain DOS path next to the form the label shows, and Browse for From is given the
 * plain one.
 */
#include "main/copy_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <tuple>

#include "fileops/help_topics.h"
#include "fileops/run_dialog.h"
#include "main/directory_browse_dialog.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

QPointer<TCopyForm> CopyForm1;

TCopyMoveForm::TCopyMoveForm(QWidget* parent, const QString& Caption, const std::string& HelpKey, const char* Name)
    : vcl::Form(parent, Name, Caption, {352, 189}), helpKey_(HelpKey) {
  Label1 = new QLabel("Current Directory: ", this);
  CurrentDirLabel = new vcl::PathLabel(this);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  FromLabel = new QLabel("&From", this);
  FromEdit = new QLineEdit(this);
  FromEdit->setObjectName("FromEdit");
  FromLabel->setBuddy(FromEdit);
  FromBrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { FromBrowseBtnClick(); }, "Browse...");
  ToLabel = new QLabel("&To", this);
  ToEdit = new QLineEdit(this);
  ToEdit->setObjectName("ToEdit");
  ToLabel->setBuddy(ToEdit);
  ToBrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { ToBrowseBtnClick(); }, "Browse...");
  OKBtn = AddButton(vcl::ButtonKind::OK, {});
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  // Comes last because it measures the widgets made above.
  Arrange();
}

void TCopyMoveForm::Arrange() {
  // The design's places (client 352 x 189), grown where the host's font
  // needs more: the directory follows its caption, the two rows of edit
  // and Browse button stand inside the frame, the buttons below it.
  constexpr int kWidth = 352, kEditRight = 297;
  const QSize caption = vcl::FitSize(*Label1, {0, 16});
  Label1->setGeometry(8, 10, caption.width(), caption.height());
  const int dirLeft = Label1->x() + Label1->width() + 4;
  CurrentDirLabel->setGeometry(dirLeft, 10, kWidth - 8 - dirLeft, caption.height());

  const int bevelTop = std::max(34, Label1->y() + Label1->height() + 8);
  const int labelWidth = std::max(FromLabel->sizeHint().width(), ToLabel->sizeHint().width());
  // Both edits start right of the wider label. Labels 30 wide give 16 + 30 + 4 = 50, so the
  // design's 56 stands; labels 50 wide give 70. The right edge stays at 297, so the edits shrink
  // rather than leave the frame.
  const int editLeft = std::max(56, 16 + labelWidth + 4);
  const int editHeight = vcl::FitSize(*FromEdit, {0, 24}).height();
  const QSize browse = vcl::FitSize(*FromBrowseBtn, {75, 22});
  int y = bevelTop + 8;
  for (auto [label, edit, button] : {std::tuple{FromLabel, FromEdit, FromBrowseBtn}, {ToLabel, ToEdit, ToBrowseBtn}}) {
    edit->setGeometry(editLeft, y, kEditRight - editLeft, editHeight);
    const int labelHeight = label->sizeHint().height();
    // Centres the label on its edit: 16 high beside an edit of 24, it sits 4 pixels lower.
    label->setGeometry(16, y + (editHeight - labelHeight) / 2, labelWidth, labelHeight);
    y += editHeight + 2;
    button->setGeometry(editLeft, y, browse.width(), browse.height());
    y += browse.height() + 4;
  }
  // With bevelTop 34, edits 24 high and Browse buttons 22 high, y starts at 42 and gains 52 a row,
  // ending at 146. The frame is then 146 + 2 - 34 = 114 high and ends 6 pixels below the last
  // button.
  Bevel1->setGeometry(8, bevelTop, kWidth - 16, y + 2 - bevelTop);

  // The three buttons centred below the frame, 7 pixels apart.
  const QSize button = ButtonSize({OKBtn, CancelBtn, HelpBtn}, {70, 27});
  // Buttons 70 wide start at (352 - 210 - 14) / 2 = 64.
  const QPoint first((kWidth - 3 * button.width() - 2 * 7) / 2, Bevel1->y() + Bevel1->height() + 8);
  const QRect buttons = PlaceButtons({OKBtn, CancelBtn, HelpBtn}, first, button, {button.width() + 7, 0});
  // QRect::bottom() is the last row inside the rectangle. Buttons 27 high placed at y 156 give
  // 182, and 182 + 7 is just the design's 189; anything taller makes the dialog grow.
  SetClientSize(kWidth, std::max(189, buttons.bottom() + 7));
}

void TCopyMoveForm::FormShow() { ToEdit->setFocus(); }

void TCopyMoveForm::SetCurrentDirectory(const std::string& DosDir) {
  currentDir_ = DosDir;
  // The label gets the names as shown, which need not be usable as a path, so currentDir_ holds
  // the original for BrowseCommand.
  CurrentDirLabel->SetPath(vcl::ToQ(dos::ShownName(DosDir)));
}

void TCopyMoveForm::FromBrowseBtnClick() {
  if (const auto command = BrowseCommand(this, {"All Files (*)"}, currentDir_))
    FromEdit->setText(vcl::ToQ(*command));
}

void TCopyMoveForm::ToBrowseBtnClick() {
  // A cancelled dialog returns nothing, and To keeps its text.
  if (const auto picked = BrowseForDirectory()) ToEdit->setText(vcl::ToQ(*picked));
}

void TCopyMoveForm::HelpBtnClick() { ShowHelpTopic(this, helpKey_); }

TCopyForm::TCopyForm(QWidget* parent) : TCopyMoveForm(parent, "Copy", "copy", "CopyForm1") {}

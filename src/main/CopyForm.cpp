/*
 * Builds and serves the dialog that Copy and Move share, with its widgets at fixed pixel
 * positions. The base class takes the caption, the help topic and the object name, and TCopyForm
 * only supplies them. The Browse handlers write their pick into an edit field; no method here
 * reads the fields back.
 */
#include "main/CopyForm.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fileops/Helpfile.h"
#include "fileops/Run.h"
#include "main/DirBrows.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

QPointer<TCopyForm> CopyForm1;

TCopyMoveForm::TCopyMoveForm(QWidget* parent, const QString& Caption, const std::string& HelpKey, const char* Name)
    : vcl::Form(parent, Name, Caption, {352, 189}), helpKey_(HelpKey) {

  Label1 = new QLabel("Current Directory: ", this);
  Label1->move(8, 10);
  Label1->adjustSize();
  // The directory follows the caption as wide as the host's font makes it.
  CurrentDirLabel = new QLabel(this);
  // Needs the adjustSize above, since the caption's width decides where the directory starts. For
  // a caption 100 wide, dirLeft is 8 + 100 + 4 = 112 and the directory gets 352 - 8 - 112 = 232
  // pixels, ending 8 short of the right edge.
  const int dirLeft = Label1->x() + Label1->width() + 4;
  CurrentDirLabel->setGeometry(dirLeft, 10, 352 - 8 - dirLeft, 16);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 34, 336, 108);
  FromLabel = new QLabel("&From", this);
  FromLabel->setGeometry(16, 46, 40, 16);
  FromEdit = new QLineEdit(this);
  FromEdit->setObjectName("FromEdit");
  FromEdit->setGeometry(56, 42, 241, 24);
  FromLabel->setBuddy(FromEdit);
  FromBrowseBtn = AddButton(vcl::ButtonKind::Custom, {56, 70, 75, 22}, [this] { FromBrowseBtnClick(); }, "Browse...");
  ToLabel = new QLabel("&To", this);
  ToLabel->setGeometry(16, 100, 40, 16);
  ToEdit = new QLineEdit(this);
  ToEdit->setObjectName("ToEdit");
  ToEdit->setGeometry(56, 96, 241, 24);
  ToLabel->setBuddy(ToEdit);
  ToBrowseBtn = AddButton(vcl::ButtonKind::Custom, {56, 122, 75, 18}, [this] { ToBrowseBtnClick(); }, "Browse...");

  OKBtn = AddButton(vcl::ButtonKind::OK, {64, 152, 70, 27});
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {141, 152, 70, 27});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {218, 152, 70, 27}, [this] { HelpBtnClick(); });
}

void TCopyMoveForm::FormShow() { ToEdit->setFocus(); }

void TCopyMoveForm::FromBrowseBtnClick() {
  // The label's text is where this class keeps the current directory, so it is what Browse is
  // given. An empty result leaves From as it was.
  if (const auto command = BrowseCommand(this, {"All Files (*)"}, vcl::FromQ(CurrentDirLabel->text())))
    FromEdit->setText(vcl::ToQ(*command));
}

void TCopyMoveForm::ToBrowseBtnClick() {
  // DirBrowseDlg has to exist by now. Any answer but OK leaves To unchanged.
  if (vcl::ShowModal(*DirBrowseDlg) != vcl::mrOk) return;
  ToEdit->setText(vcl::ToQ(BrowsedCommand(DirBrowseDlg->Result())));
}

void TCopyMoveForm::HelpBtnClick() { ShowHelpTopic(this, helpKey_); }

TCopyForm::TCopyForm(QWidget* parent) : TCopyMoveForm(parent, "Copy", "copy", "CopyForm1") {}

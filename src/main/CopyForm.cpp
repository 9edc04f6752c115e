#include "main/CopyForm.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "fileops/Helpfile.h"
#include "fileops/Run.h"
#include "main/DirBrows.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

QPointer<TCopyForm> CopyForm1;

TCopyMoveForm::TCopyMoveForm(QWidget* parent, const QString& Caption, const std::string& HelpKey, const char* Name)
    : QDialog(parent), helpKey_(HelpKey) {
  setObjectName(Name);
  setWindowTitle(Caption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFont(vcl::DialogFont());
  setFixedSize(352, 189);

  Label1 = new QLabel("Current Directory: ", this);
  Label1->move(8, 10);
  Label1->adjustSize();
  // The directory follows the caption as wide as the host's font makes it.
  CurrentDirLabel = new QLabel(this);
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
  FromBrowseBtn = new QPushButton("Browse...", this);
  FromBrowseBtn->setGeometry(56, 70, 75, 22);
  ToLabel = new QLabel("&To", this);
  ToLabel->setGeometry(16, 100, 40, 16);
  ToEdit = new QLineEdit(this);
  ToEdit->setObjectName("ToEdit");
  ToEdit->setGeometry(56, 96, 241, 24);
  ToLabel->setBuddy(ToEdit);
  ToBrowseBtn = new QPushButton("Browse...", this);
  ToBrowseBtn->setGeometry(56, 122, 75, 18);

  OKBtn = new QPushButton("OK", this);
  OKBtn->setGeometry(64, 152, 70, 27);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(141, 152, 70, 27);
  HelpBtn = new QPushButton("Help", this);
  HelpBtn->setGeometry(218, 152, 70, 27);

  connect(OKBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrOk); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrCancel); });
  connect(FromBrowseBtn, &QPushButton::clicked, this,
          [this] { vcl::Application::Guarded([this] { FromBrowseBtnClick(); }); });
  connect(ToBrowseBtn, &QPushButton::clicked, this,
          [this] { vcl::Application::Guarded([this] { ToBrowseBtnClick(); }); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { HelpBtnClick(); }); });
}

void TCopyMoveForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCopyMoveForm::FormShow() { ToEdit->setFocus(); }

void TCopyMoveForm::FromBrowseBtnClick() {
  if (const auto command = BrowseCommand(this, {"All Files (*)"}, vcl::FromQ(CurrentDirLabel->text())))
    FromEdit->setText(vcl::ToQ(*command));
}

void TCopyMoveForm::ToBrowseBtnClick() {
  if (!DirBrowseDlg) DirBrowseDlg = new TDirBrowseDlg(parentWidget() ? parentWidget() : this);
  if (vcl::ShowModal(*DirBrowseDlg) != vcl::mrOk) return;
  ToEdit->setText(vcl::ToQ(BrowsedCommand(DirBrowseDlg->Result())));
}

void TCopyMoveForm::HelpBtnClick() { ShowHelpTopic(this, helpKey_); }

TCopyForm::TCopyForm(QWidget* parent) : TCopyMoveForm(parent, "Copy", "copy", "CopyForm1") {}

#include "fileops/CreatDir.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "fileops/Helpfile.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"

QPointer<TCreateDirForm> CreateDirForm;

TCreateDirForm::TCreateDirForm(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateDirForm");
  setWindowTitle("Create Directory");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFont(vcl::DialogFont());
  setFixedSize(317, 133);
  CurrentDirLabel = new QLabel("Current Directory:", this);
  CurrentDirLabel->setGeometry(16, 12, 120, 16);
  CurrentDirName = new QLabel(this);
  CurrentDirName->setGeometry(16, 30, 193, 16);
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(8, 56, 217, 68);
  DirNameLabel = new QLabel("&Name", this);
  DirNameLabel->setGeometry(16, 66, 148, 16);
  DirNameEdit = new QLineEdit(this);
  DirNameEdit->setGeometry(16, 86, 148, 24);
  DirNameLabel->setBuddy(DirNameEdit);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setGeometry(236, 8, 74, 27);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(236, 42, 74, 27);
  HelpBtn = new QPushButton("Help", this);
  HelpBtn->setGeometry(236, 76, 74, 27);
  connect(OKBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrOk); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrCancel); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { HelpBtnClick(); }); });
}

void TCreateDirForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TCreateDirForm::FormShow() { DirNameEdit->setFocus(); }

void TCreateDirForm::HelpBtnClick() { ShowHelpTopic(this, "create_dir"); }

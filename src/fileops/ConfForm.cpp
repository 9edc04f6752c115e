/*
 * Edits the three confirmation settings held in the shared Preference object: for deleting, for
 * copying and moving, and for replacing. The check boxes are loaded from Preference when the
 * program shows the form, and OK alone copies them back, so Cancel drops the changes.
 */
#include "fileops/ConfForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QShowEvent>

#include "fileops/Helpfile.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "settings/Prefs.h"

TConfirmOptsForm* ConfirmOptsForm = nullptr;

TConfirmOptsForm::TConfirmOptsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ConfirmOptsForm");
  setWindowTitle("Confirmation Options");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  QFont font = vcl::SansSerifFont(8);
  // The pixel size replaces the point size asked of SansSerifFont, which keeps the text in step
  // with the fixed pixel positions below.
  font.setPixelSize(11);
  font.setBold(true);
  setFont(font);
  setFixedSize(264, 149);
  // Made before the check boxes so that it lies beneath them, as later siblings stack on top.
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(8, 8, 161, 133);
  DeleteCheck = new QCheckBox("Confirm On &Delete", this);
  DeleteCheck->setGeometry(18, 24, 145, 20);
  CopyMoveCheck = new QCheckBox("Confirm On &Copy and Move", this);
  CopyMoveCheck->setGeometry(18, 62, 145, 20);
  ReplaceCheck = new QCheckBox("Confirm On &Replace", this);
  ReplaceCheck->setGeometry(18, 100, 145, 20);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setGeometry(180, 8, 77, 27);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(180, 42, 77, 27);
  HelpBtn = new QPushButton("&Help", this);
  HelpBtn->setGeometry(180, 76, 77, 27);
  connect(OKBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { OKBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrCancel); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { HelpBtnClick(); }); });
}

void TConfirmOptsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimized window is
  // restored. Loading the settings then would wipe out ticks not yet confirmed with OK.
  if (!event->spontaneous()) FormShow();
}

void TConfirmOptsForm::FormShow() {
  if (!Preference) return;
  DeleteCheck->setChecked(Preference->ConfirmDelete);
  CopyMoveCheck->setChecked(Preference->ConfirmCopyMove);
  ReplaceCheck->setChecked(Preference->ConfirmReplace);
  OKBtn->setFocus();
}

void TConfirmOptsForm::OKBtnClick() {
  // With no Preference object nothing is stored, but the form still closes with mrOk.
  if (Preference) {
    Preference->ConfirmDelete = DeleteCheck->isChecked();
    Preference->ConfirmCopyMove = CopyMoveCheck->isChecked();
    Preference->ConfirmReplace = ReplaceCheck->isChecked();
  }
  vcl::SetModalResult(*this, vcl::mrOk);
}

void TConfirmOptsForm::HelpBtnClick() { ShowHelpTopic(this, "options"); }

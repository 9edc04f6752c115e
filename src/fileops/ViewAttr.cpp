/*
 * Edits the file mask and the hidden and system attributes that are kept in the preferences.
 * Showing the dialog loads the controls from Preference, and ApplyToPreferences writes them back
 * after tidying the mask. The buttons only end the dialog or open help, so the caller has to apply
 * the values after an OK.
 */
#include "fileops/ViewAttr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "fileops/Filehelp.h"
#include "fileops/Helpfile.h"
#include "platform/dos/attributes.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "settings/Prefs.h"

QPointer<TViewAttributesForm> ViewAttributesForm;

TViewAttributesForm::TViewAttributesForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewAttributesForm");
  setWindowTitle("FileType");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFont(vcl::DialogFont());
  setFixedSize(300, 150);
  auto* maskLabel = new QLabel("File Mask", this);
  maskLabel->setGeometry(12, 12, 180, 16);
  FileMaskEdit = new QLineEdit("*.*", this);
  FileMaskEdit->setGeometry(12, 32, 180, 24);
  auto* group = new QGroupBox("Attributes", this);
  group->setGeometry(12, 66, 180, 74);
  Hidden = new QCheckBox("&Hidden", group);
  Hidden->setGeometry(12, 22, 150, 20);
  System = new QCheckBox("&System", group);
  System->setGeometry(12, 46, 150, 20);
  OKButton = new QPushButton("OK", this);
  OKButton->setGeometry(208, 12, 80, 27);
  OKButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setGeometry(208, 46, 80, 27);
  HelpBtn = new QPushButton("Help", this);
  HelpBtn->setGeometry(208, 80, 80, 27);
  connect(OKButton, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrOk); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrCancel); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { HelpBtnClick(); }); });
}

void TViewAttributesForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events sent by the window system are skipped; loading again there would overwrite what
  // the user has changed but not yet applied.
  if (!event->spontaneous()) FormShow();
}

void TViewAttributesForm::FormShow() {
  // Without preferences the controls keep their present state, which at first is "*.*" and two
  // clear boxes.
  if (!Preference) return;
  System->setChecked(Preference->FileAttributes & dos::faSysFile);
  Hidden->setChecked(Preference->FileAttributes & dos::faHidden);
  FileMaskEdit->setText(vcl::ToQ(Preference->FileMask));
  FileMaskEdit->setFocus();
}

void TViewAttributesForm::ApplyToPreferences() {
  if (!Preference) return;
  // Both bits are cleared first and set again from the boxes, so an unticked box really removes
  // its attribute while the other attribute bits stay as they were.
  std::uint16_t attributes = Preference->FileAttributes & ~std::uint16_t(dos::faSysFile | dos::faHidden);
  if (System->isChecked()) attributes |= dos::faSysFile;
  if (Hidden->isChecked()) attributes |= dos::faHidden;
  Preference->FileAttributes = attributes;
  std::string mask = vcl::FromQ(FileMaskEdit->text());
  RemoveSpaces(mask);
  // An emptied field means all files, so the stored mask is never empty.
  if (mask.empty()) mask = "*.*";
  if (mask.size() > 255) mask.resize(255);
  // The field shows the mask as stored, after the spaces, the default and the limit of 255 bytes
  // have been dealt with.
  FileMaskEdit->setText(vcl::ToQ(mask));
  Preference->FileMask = mask;
}

void TViewAttributesForm::HelpBtnClick() { ShowHelpTopic(this, "view"); }

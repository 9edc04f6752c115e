/*
 * Lets the user choose the name mask and the hidden and system attributes that filter the file
 * lists. FormShow loads the controls from the preferences and ApplyToPreferences stores them
 * again. Only the Help button gets a handler here, so the choices are kept only when other code
 * calls ApplyToPreferences.
 */
#include "fileops/view_attributes_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fileops/file_helpers.h"
#include "fileops/help_topics.h"
#include "platform/dos/attributes.h"
#include "platform/vcl/qt_strings.h"
#include "settings/preferences.h"

QPointer<TViewAttributesForm> ViewAttributesForm;

TViewAttributesForm::TViewAttributesForm(QWidget* parent)
    : vcl::Form(parent, "ViewAttributesForm", "FileType", {300, 150}) {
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
  OKButton = AddButton(vcl::ButtonKind::OK, {});
  CancelButton = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  PlaceButtons({OKButton, CancelButton, HelpBtn}, {208, 12}, {80, 27}, {0, 34});
}

void TViewAttributesForm::FormShow() {
  const TPreference& prefs = Preferences();
  System->setChecked(prefs.FileAttributes & dos::faSysFile);
  Hidden->setChecked(prefs.FileAttributes & dos::faHidden);
  FileMaskEdit->setText(vcl::ToQ(prefs.FileMask));
  FileMaskEdit->setFocus();
}

void TViewAttributesForm::ApplyToPreferences() {
  if (!Preference) return;
  // Clears just the two bits the check boxes stand for, so the other bits of FileAttributes
  // survive; each one is set again only when its box is checked.
  std::uint16_t attributes = Preference->FileAttributes & ~std::uint16_t(dos::faSysFile | dos::faHidden);
  if (System->isChecked()) attributes |= dos::faSysFile;
  if (Hidden->isChecked()) attributes |= dos::faHidden;
  Preference->FileAttributes = attributes;
  std::string mask = vcl::FromQ(FileMaskEdit->text());
  RemoveSpaces(mask);
  // Runs after the spaces are gone, so a mask of blanks alone also becomes "*.*".
  if (mask.empty()) mask = "*.*";
  if (mask.size() > 255) mask.resize(255);
  // Shows the mask as it is stored, after the default and the cut.
  FileMaskEdit->setText(vcl::ToQ(mask));
  Preference->FileMask = mask;
}

void TViewAttributesForm::HelpBtnClick() { ShowHelpTopic(this, "view"); }

#pragma once
#include <QPointer>

#include "platform/vcl/forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// By File Type: the file lists' name mask (several masks separated by ";")
// and whether hidden and system files are listed.
class TViewAttributesForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TViewAttributesForm(QWidget* parent = nullptr);

  // Fills the dialog from the preferences.
  void FormShow() override;
  // Takes the dialog's choices into the preferences: the two attribute
  // bits, the mask without spaces ("*.*" when empty, written back into the
  // edit too), at most 255 characters.
  void ApplyToPreferences();
  void HelpBtnClick();

  QLineEdit* FileMaskEdit;
  QCheckBox* Hidden;
  QCheckBox* System;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  QPushButton* HelpBtn;
};

// The program's one FileType dialog (created at start by the main window).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TViewAttributesForm> ViewAttributesForm;

#pragma once
#include <QPointer>

#include "platform/vcl/forms.h"

class QCheckBox;
class QPushButton;

// Confirmation Options: the three switches that decide whether deletes,
// copies and moves, and replacements ask first, and whether Delete moves
// to the Trash. OK takes the boxes into the
// preferences; Cancel leaves them as they were.
class TConfirmOptsForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TConfirmOptsForm(QWidget* parent = nullptr);

  void FormShow() override;
  void OKBtnClick();
  void HelpBtnClick();

  QCheckBox* DeleteCheck;
  QCheckBox* CopyMoveCheck;
  QCheckBox* ReplaceCheck;
  // Below the three switches: whether Delete on host drives moves to the
  // desktop's trash (kept apart from the preference record).
  QCheckBox* TrashCheck;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
};

// The program's one Confirmation Options dialog (created at start).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TConfirmOptsForm> ConfirmOptsForm;

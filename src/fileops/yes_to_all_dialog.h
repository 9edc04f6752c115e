#pragma once
#include <QPointer>
#include <string>

#include "fileops/transfer_host.h"
#include "platform/vcl/forms.h"

class QFrame;
class QLabel;
class QPushButton;

// The one confirmation dialog every question of a file operation uses:
// "Confirm " + the operation as its caption, the item's picture, the
// operation and the item's text, and Yes / No (mode 0, one item) or Yes /
// Yes All / No / Cancel (mode 1, one of several). Its width follows the
// text. Created once at start and refilled before every question.
class TYesToAllDialog : public vcl::Form {
  Q_OBJECT
 public:
  explicit TYesToAllDialog(QWidget* parent = nullptr);

  // Fills and lays the dialog out without showing it. Text may hold one
  // carriage return, which starts a second line. Picture: the icon's
  // picture control, copied into the dialog (may be null).
  void SetupConfirm(const std::string& Operation, const std::string& Text, int Mode, const QLabel* Picture);

  QFrame* Bevel1;
  QLabel* IconPicture;
  QLabel* OperationName;
  QLabel* FileName;
  QPushButton* YesBtn;
  QPushButton* YesToAllBtn;
  QPushButton* NoBtn;
  QPushButton* CancelBtn;
  int ComputedWidth = 0;  // the dialog's own field: its last computed width
};

// The program's one confirmation dialog (created at start).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TYesToAllDialog> YesToAllDialog;

// Prepares the confirmation dialog and asks: Yes (6), No (7), Yes to all
// (8) or Cancel (2).
int AskConfirm(const std::string& Operation, const std::string& Text, int Mode, const QLabel* Picture);

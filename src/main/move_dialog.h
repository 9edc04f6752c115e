#pragma once
#include <QPointer>

#include "main/copy_dialog.h"

// The Move command's dialog: the Copy dialog with caption "Move" and help
// topic "move".
class TMoveForm : public TCopyMoveForm {
  Q_OBJECT
 public:
  explicit TMoveForm(QWidget* parent = nullptr);
};

// The program's one Move dialog (created at start by the main window).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TMoveForm> MoveForm1;

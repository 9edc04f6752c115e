#pragma once
#include <QPointer>

#include "platform/vcl/forms.h"

// The About box: the program's icon, its name in large bold navy type,
// "Version 1.1" and an OK button. Created once at start and reused.
class TAboutBox : public vcl::Form {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

// The one About box of the program (created at start by the main window).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TAboutBox> AboutBox;

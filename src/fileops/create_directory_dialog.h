#pragma once
#include <QPointer>

#include "platform/vcl/forms.h"
#include "platform/vcl/path_label.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the name of a new subdirectory, showing where it will be made.
// Created once at start, so the name field keeps the last name typed.
class TCreateDirForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TCreateDirForm(QWidget* parent = nullptr);

  void FormShow() override;
  void HelpBtnClick();

  QLabel* CurrentDirLabel;
  vcl::PathLabel* CurrentDirName;  // the whole path is its Path()
  QLabel* DirNameLabel;
  QLineEdit* DirNameEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
};

// The program's one Create Directory dialog (created at start).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TCreateDirForm> CreateDirForm;

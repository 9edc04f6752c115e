#pragma once
#include <QPointer>
#include <QStringList>
#include <optional>
#include <string>

#include "platform/vcl/forms.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Run dialog: a command line (program, a space, its parameters) started
// through the shell, optionally minimized; Browse picks the program file.
// Created once at start, so the last command line stays for the next time.
class TRunDlg : public vcl::Form {
  Q_OBJECT
 public:
  explicit TRunDlg(QWidget* parent = nullptr);

  void FormShow() override;
  void OKBtnClick();
  void BrowseBtnClick();
  void HelpBtnClick();

  QLabel* CommandLabel;
  QLineEdit* RunCommand;
  QPushButton* BrowseBtn;
  QCheckBox* MinimizedCheckBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
};

// The program's one Run dialog (created at start).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TRunDlg> RunDlg;

// The text the Browse dialog's choice puts in the command line: the DOS
// path with an upper-case drive letter, the rest lower case on drives
// whose names ignore case and as it stands on host drives.
std::string BrowsedCommand(const std::string& dosPath);

// Picks an existing file with the Browse dialog (filters as the dialog
// takes them, starting in the DOS directory startDir when one is given)
// and gives the text for it, as BrowsedCommand makes it; nothing when the
// user cancels or the file is on no drive.
std::optional<std::string> BrowseCommand(QWidget* owner, const QStringList& filters, const std::string& startDir = {});

#pragma once
#include <QPointer>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/path_label.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog behind the File menu's Copy and Move commands: the current
// directory, a source (From) and a destination (To), each with a Browse
// button. The two commands' dialogs differ only in caption and help topic.
// The field texts stay between uses: the commands refill From and the
// current directory every time and leave To as the user last left it.
class TCopyMoveForm : public vcl::Form {
  Q_OBJECT
 public:
  // Caption "Copy" or "Move"; HelpKey the help topic of the Help button.
  TCopyMoveForm(QWidget* parent, const QString& Caption, const std::string& HelpKey, const char* Name);

  void FormShow() override;
  // The directory the command works from (a DOS path): the label shows it
  // as the user sees its names, Browse for From starts there.
  void SetCurrentDirectory(const std::string& DosDir);
  // Picks a file for From (the "BrowseDlg" common dialog).
  void FromBrowseBtnClick();
  // Picks a directory for To with the directory browse dialog.
  void ToBrowseBtnClick();
  void HelpBtnClick();

  QLabel* Label1;
  vcl::PathLabel* CurrentDirLabel;  // the whole shown path is its Path()
  QLabel* FromLabel;
  QLineEdit* FromEdit;
  QPushButton* FromBrowseBtn;
  QLabel* ToLabel;
  QLineEdit* ToEdit;
  QPushButton* ToBrowseBtn;
  QFrame* Bevel1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

 private:
  void Arrange();

  std::string helpKey_;
  std::string currentDir_;
};

// The Copy command's dialog, caption "Copy", help topic "copy".
class TCopyForm : public TCopyMoveForm {
  Q_OBJECT
 public:
  explicit TCopyForm(QWidget* parent = nullptr);
};

// The program's one Copy dialog (created at start by the main window).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TCopyForm> CopyForm1;

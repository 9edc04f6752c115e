#pragma once
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// What a combo item of the Associate dialog stands for: the key of the
// class whose description it shows.
struct TStrObj {
  std::string ClassKey;
};

// The Associate dialog: shows and changes which program opens the files of
// one extension. The classes of the registration database fill the combo
// box (sorted, "[None]" first); choosing one associates the extension with
// that class, typing or browsing a program associates it with that
// program directly, "[None]" takes the association away. With the newer
// shell the extension list is written as well, and the combo offers
// "[None]" only. Created once at start and reused.
class TAssocDlg : public vcl::Form {
  Q_OBJECT
 public:
  explicit TAssocDlg(QWidget* parent = nullptr);
  ~TAssocDlg() override;

  void FormShow() override;
  void FormClose();
  void FileExtEditKeyPress();
  void FileExtEditChange();
  void BrowseBtnClick();
  void OKBtnClick();
  void HelpBtnClick();

  // Shows the current association of an extension in the combo box.
  void ShowAssociation(const std::string& ExtText);
  // Writes the dialog's choice to the registration database.
  void SaveAssociation();
  // Releases the combo items' class objects and empties the items.
  void ClearClassItems();

  // The combo item's class object (null for "[None]" and beyond the end).
  const TStrObj* ClassOfItem(int index) const;

  QLabel* FileExtLabel;
  QLineEdit* FileExtEdit;
  QLabel* CommandLabel;
  QComboBox* AssocCommandCombo;
  QPushButton* BrowseBtn;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
  QFrame* Bevel1;

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<std::unique_ptr<TStrObj>> classes_;  // one per combo item from 1 on
};

// The program's one Associate dialog (created at start).
extern QPointer<TAssocDlg> AssocDlg;

// The key names of an extension text: every space removed, a "." in front
// when it has none (" .TXT " and "TXT" both give ".TXT").
std::string NormalisedExtension(const std::string& ExtText);

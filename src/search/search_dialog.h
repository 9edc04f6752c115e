#pragma once
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "platform/vcl/forms.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The search dialog: where to search (the start directory, picked with
// Browse or typed), what names to look for (a wildcard pattern) and,
// for a text search, the text to find inside the files and its case rule.
// OK hands the request to the search results window. The fields keep
// their texts between showings; the caller refills the start directory
// and every showing starts in the file name mode.
class TSrchForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TSrchForm(QWidget* parent = nullptr);

  void FormShow() override;
  void RadioGroup1Click();
  void BrowseBtnClick();
  void OKBtnClick();
  void HelpBtnClick();

  // What Browse shows (the main window hands in its directory dialog): the
  // text for the picked directory, nothing when cancelled. Unset, Browse
  // does nothing.
  std::function<std::optional<std::string>()> BrowseForDirectory;

  // RadioGroup1's selected item: 0 "Search for File Name", 1 "Search for Text String".
  int ItemIndex() const;
  void SetItemIndex(int index);

  QLabel* StartDirLabel;
  QLineEdit* StartDirEdit;
  QPushButton* BrowseBtn;
  QLabel* SearchForLabel;
  QLineEdit* SearchEdit;
  QLabel* GrepStringLabel;
  QLineEdit* GrepEdit;
  QGroupBox* RadioGroup1;
  QCheckBox* CaseSensitive;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

 private:
  QButtonGroup* items_;
};

// The program's one search dialog.
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TSrchForm> SrchForm;

#pragma once
#include <QPointer>
#include <optional>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/path_label.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The directory browse dialog: a drive list, the current drive's directory
// path with the current directory's subdirectories, and a list of those
// subdirectories in square brackets, one of which may be chosen. Changing
// the drive changes the directory; choosing a directory in the path list
// makes it current and refills the subdirectory list. The dialog keeps its
// drive and directory between uses.
class TDirBrowseDlg : public vcl::Form {
  Q_OBJECT
 public:
  explicit TDirBrowseDlg(QWidget* parent = nullptr);

  // The current directory as a DOS path ("C:\home\me", "C:\" at a root).
  const std::string& Directory() const { return directory_; }
  // Makes Dir (a DOS path) the current directory, and its drive the current
  // drive of the drive list. False, with nothing changed, when Dir is not
  // an existing directory.
  bool SetDirectory(const std::string& Dir);
  // The name of the subdirectory chosen in FileListBox1; empty for none.
  std::string SelectedName() const;
  // What the dialog picked: the chosen subdirectory of the current
  // directory, or the current directory itself when none is chosen.
  std::string Result() const;

  // The chosen subdirectory ("[NAME]") goes to FileEdit, "*.*" for none.
  void FileListBox1Select();
  // A double click on a subdirectory acts as a click on OK.
  void FileListBox1DblClick();

  QLabel* Label3;
  QLineEdit* FileEdit;
  QListWidget* FileListBox1;
  QLabel* Label2;
  QListWidget* DirectoryListBox;
  vcl::PathLabel* DirLabel;  // the current directory; the whole path is its Path()
  QLabel* Label1;
  QComboBox* DriveComboBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  void FillDrives();
  void FillLists();
  void DriveChanged(int index);

  std::string directory_;
};

// The program's one directory browse dialog (created at start by the main window).
// Cleared by itself when the dialog goes with its owner.
extern QPointer<TDirBrowseDlg> DirBrowseDlg;

// Shows DirBrowseDlg: the text for what it picked (as BrowsedCommand makes
// it, for an edit field), nothing when it was cancelled.
std::optional<std::string> BrowseForDirectory();

/*
 * Lets the user pick a directory by drive, by path and by subdirectory. The lists follow
 * directory_: SetDirectory checks a path, stores it, selects its drive and has FillLists rebuild
 * both lists. Drive changes and activated path items go through SetDirectory too. Selecting a
 * bracketed name only marks it; Result joins the mark to directory_, and BrowseForDirectory turns
 * that into text for an edit field.
 */
#include "main/directory_browse_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "fileops/file_helpers.h"
#include "fileops/run_dialog.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

QPointer<TDirBrowseDlg> DirBrowseDlg;

namespace {

// Both roles have the same number, which works because each is used on the items of a different
// list.
constexpr int kPathRole = Qt::UserRole;  // DirectoryListBox: the item's DOS path
constexpr int kNameRole = Qt::UserRole;  // FileListBox1: the subdirectory's own name


// The subdirectories of Dir (not "." and ".."), hidden and system ones left out.
std::vector<std::string> Subdirectories(const std::string& dir) {
  std::vector<std::string> names;
  dos::TSearchRec rec;
  // A DOS search for faDirectory returns ordinary files as well, so the attribute is tested again
  // on each entry.
  for (int r = dos::FindFirst(dos::JoinName(dir, "*.*"), dos::faDirectory, rec); r == 0; r = dos::FindNext(rec))
    if ((rec.Attr & dos::faDirectory) && rec.Name != "." && rec.Name != "..") names.push_back(rec.Name);
  dos::FindClose(rec);
  // Names are compared without regard to case first. Those that differ only in case fall back to
  // byte order, "ABC" before "abc", so the result does not depend on the order the disk gave.
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string ka = dos::UpperAscii(a), kb = dos::UpperAscii(b);
    return ka != kb ? ka < kb : a < b;
  });
  return names;
}

}  // namespace

TDirBrowseDlg::TDirBrowseDlg(QWidget* parent) : vcl::Form(parent, "DirBrowseDlg", "Directory Browse", {440, 245}) {
  Label3 = new QLabel("&Selection:", this);
  Label3->setGeometry(8, 8, 160, 16);
  FileEdit = new QLineEdit("*.*", this);
  FileEdit->setReadOnly(true);
  FileEdit->setGeometry(8, 26, 160, 22);
  FileListBox1 = new QListWidget(this);
  FileListBox1->setObjectName("FileListBox1");
  FileListBox1->setGeometry(8, 54, 160, 183);
  Label3->setBuddy(FileListBox1);

  Label2 = new QLabel("&Directories:", this);
  Label2->setGeometry(180, 8, 169, 16);
  DirLabel = new vcl::PathLabel(this);
  DirLabel->setGeometry(180, 26, 169, 20);
  DirectoryListBox = new QListWidget(this);
  DirectoryListBox->setObjectName("DirectoryListBox");
  DirectoryListBox->setGeometry(180, 54, 169, 135);
  Label2->setBuddy(DirectoryListBox);
  Label1 = new QLabel("Dri&ves:", this);
  Label1->setGeometry(180, 195, 169, 16);
  DriveComboBox = new QComboBox(this);
  DriveComboBox->setObjectName("DriveComboBox");
  DriveComboBox->setGeometry(180, 213, 169, 24);
  vcl::PopupInComboFont(*DriveComboBox);
  Label1->setBuddy(DriveComboBox);

  OKBtn = AddButton(vcl::ButtonKind::OK, {});
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  PlaceButtons({OKBtn, CancelBtn}, {362, 8}, {70, 25}, {0, 32});

  connect(FileListBox1, &QListWidget::currentRowChanged, this, Guard([this] { FileListBox1Select(); }));
  connect(FileListBox1, &QListWidget::itemDoubleClicked, this, Guard([this] { FileListBox1DblClick(); }));
  // The path is copied out of the item before SetDirectory runs, because refilling the list
  // deletes the item.
  connect(DirectoryListBox, &QListWidget::itemActivated, this, Guard([this](QListWidgetItem* item) {
            SetDirectory(vcl::FromQ(item->data(kPathRole).toString()));
          }));
  // activated fires for the user's choice only, so the setCurrentIndex calls in SetDirectory and
  // DriveChanged do not come back here.
  connect(DriveComboBox, &QComboBox::activated, this, Guard([this](int index) { DriveChanged(index); }));

  // The drives go in first, as SetDirectory looks its drive up in this list.
  FillDrives();
  if (!SetDirectory(dos::GetDir(0))) {
    // No usable current directory: the first drive that has one.
    for (int i = 0; i < DriveComboBox->count(); ++i)
      if (SetDirectory(std::string(1, char(DriveComboBox->itemData(i).toInt())) + ":\\")) break;
  }
}

void TDirBrowseDlg::FillDrives() {
  DriveComboBox->clear();
  for (const auto& drive : dos::System().Drives().Drives()) {
    const char letter = drive->Letter();
    // Shown in lower case, "c:", while the item's data keeps the capital letter as an int, the
    // value findData is later given.
    DriveComboBox->addItem(QString(QChar(letter + ('a' - 'A'))) + ":", int(letter));
  }
}

bool TDirBrowseDlg::SetDirectory(const std::string& Dir) {
  std::string dir;
  try {
    dir = dos::ExpandFileName(Dir);
  } catch (const dos::EInOutError&) {
    return false;
  }
  dir = dos::WithoutBackslash(dir);
  // A bare "C:" would mean the drive's current directory in DOS, so a root gets its backslash
  // back. FillLists also counts on it when it takes the first three characters as the root.
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  if (!DirectoryExists(dir)) return false;
  // Nothing was changed before this point, so both failing returns leave the dialog as it was.
  directory_ = dir;
  const int drive = DriveComboBox->findData(int('A' + dos::DriveIndexOf(dir)));
  if (drive >= 0) DriveComboBox->setCurrentIndex(drive);
  FillLists();
  return true;
}

void TDirBrowseDlg::DriveChanged(int index) {
  const char letter = char(DriveComboBox->itemData(index).toInt());
  std::string dir;
  try {
    // GetDir counts drives from 1 for A, so 'C' gives 3; the constructor's 0 means the current
    // drive.
    dir = dos::GetDir(letter - 'A' + 1);
  } catch (const dos::EInOutError&) {
  }
  if (SetDirectory(dir) || SetDirectory(std::string(1, letter) + ":\\")) return;
  // A drive without a usable disk: the list goes back to the directory kept.
  const int kept = DriveComboBox->findData(int('A' + dos::DriveIndexOf(directory_)));
  if (kept >= 0) DriveComboBox->setCurrentIndex(kept);
}

void TDirBrowseDlg::FillLists() {
  const dos::NameRules rules = dos::RulesOfPath(directory_);
  DirLabel->SetPath(vcl::ToQ(rules.Display(directory_)));

  // The path: the root, each directory down to the current one, then the
  // current directory's subdirectories one level further in.
  DirectoryListBox->clear();
  std::string path = directory_.substr(0, 3);
  int level = 0;
  // Creating the item with the list as parent appends it and hands over its ownership. level is
  // captured by reference, so each call indents by its value at that moment.
  const auto add = [&](const std::string& text, const std::string& itemPath) {
    auto* item = new QListWidgetItem(QString(level * 2, ' ') + vcl::ToQ(text), DirectoryListBox);
    item->setData(kPathRole, vcl::ToQ(itemPath));
    return item;
  };
  QListWidgetItem* current = add(rules.Display(path), path);
  std::size_t start = 3;
  // For "C:\home\me" the root is "C:\"; the loop adds "home" at level 1 and "me" at level 2, and
  // the subdirectories follow at level 3, indented six spaces. At a root the loop does not run and
  // they stand at level 1.
  while (start < directory_.size()) {
    std::size_t end = directory_.find('\\', start);
    if (end == std::string::npos) end = directory_.size();
    const std::string name = directory_.substr(start, end - start);
    path = dos::JoinName(path, name);
    ++level;
    current = add(dos::ShownName(rules.Display(name)), path);
    start = end + 1;
  }
  DirectoryListBox->setCurrentItem(current);

  // Read from the disk once and used for both lists.
  const std::vector<std::string> subs = Subdirectories(directory_);
  ++level;
  for (const std::string& name : subs) add(dos::ShownName(rules.Display(name)), dos::JoinName(directory_, name));

  FileListBox1->clear();
  for (const std::string& name : subs) {
    auto* item = new QListWidgetItem("[" + vcl::ToQ(dos::ShownName(rules.Display(name))) + "]", FileListBox1);
    // The text has brackets and may differ from the name on disk, so SelectedName reads the real
    // name from here.
    item->setData(kNameRole, vcl::ToQ(name));
  }
  FileListBox1->setCurrentRow(-1);
  // Called directly because no signal comes when the row was already -1; FileEdit goes back to
  // "*.*" either way.
  FileListBox1Select();
}

void TDirBrowseDlg::FileListBox1Select() {
  const QListWidgetItem* item = FileListBox1->currentItem();
  FileEdit->setText(item ? item->text() : QString("*.*"));
}

// The first click of the pair has already made the row current, so Result sees the name that was
// clicked.
void TDirBrowseDlg::FileListBox1DblClick() { vcl::SetModalResult(*this, vcl::mrOk); }

std::string TDirBrowseDlg::SelectedName() const {
  const QListWidgetItem* item = FileListBox1->currentItem();
  return item ? vcl::FromQ(item->data(kNameRole).toString()) : std::string();
}

std::string TDirBrowseDlg::Result() const {
  const std::string name = SelectedName();
  return name.empty() ? directory_ : dos::JoinName(directory_, name);
}

std::optional<std::string> BrowseForDirectory() {
  if (vcl::ShowModal(*DirBrowseDlg) != vcl::mrOk) return std::nullopt;
  // The chosen subdirectory, or the browsed directory itself when none was chosen.
  return BrowsedCommand(DirBrowseDlg->Result());
}

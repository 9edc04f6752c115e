#pragma once
#include <QPointer>
#include <array>
#include <utility>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/path_label.h"
#include "fileops/icon_kinds.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QPixmap;

// The Properties window: name, path, date, size and DOS attributes of what
// the current icon stands for (a file, a directory, a drive, several
// items). Not modal: once opened it follows every new selection. The size
// of whole trees is added up only on request (the "Size:" button).
class TPropertiesForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TPropertiesForm(QWidget* parent = nullptr);

  // Fills the window from what an icon stands for (its path, names list,
  // count) and its picture; reads only the one item's directory entry.
  void ShowProperties(const TIconEntries& Icon, const QPixmap& Picture);
  void CalcSizeButtonClick();
  // Applies changed attributes to the one item shown (errors are not
  // reported) and closes the window.
  void OKButtonClick();

  QLabel* IconImage;
  QLabel* FileName;
  QLabel* ChangeDate;
  QPushButton* CalcSizeButton;
  QLabel* Size;
  vcl::PathLabel* FilePathName;
  QCheckBox* ReadOnly;
  QCheckBox* Archive;
  QCheckBox* System;
  QCheckBox* Hidden;
  QPushButton* OKButton;
  QPushButton* CancelButton;
  // Below the attributes, for a drive only: its file system, size, free
  // space, image file and the image's partitions without a drive.
  QLabel* DriveInfo;

  std::uint16_t Attr = 0;
  std::string NameList;
  int SelectedCount = 0;
  bool IsDir = false;
  bool IsDrive = false;

 private:
  void SetBoxes(bool enabled, std::uint16_t attr);
  // Shows the drive's facts below the attributes, the window grown to hold
  // them; no lines hide them and give the window its own size again.
  void ShowDriveInfo(const std::vector<std::string>& lines);
  // The four attribute boxes with the bit each stands for.
  std::array<std::pair<QCheckBox*, std::uint16_t>, 4> Boxes() const {
    return {{{ReadOnly, dos::faReadOnly}, {Archive, dos::faArchive}, {System, dos::faSysFile}, {Hidden, dos::faHidden}}};
  }
  std::string path_;  // the directory shown (DOS path with its backslash)
};

// The program's one Properties window (created at start by the main window).
// Cleared by itself when the window goes with its owner.
extern QPointer<TPropertiesForm> PropertiesForm;

// The sum of the sizes of all files in a directory tree (hidden and system
// files included, linked directories not entered), relative to the current
// directory; the name may carry its names-list brackets. A directory that
// cannot be read raises its error.
std::int64_t DirTreeSize(const std::string& Name);

// The date text of an entry: short date and long time of its last change
// (no time at exactly midnight); 1 January 1980 when it has none.
std::string DateText(const std::string& FileName);

#pragma once
#include <QPointer>
#include <string>

#include "platform/vcl/forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Disk Volume Label dialog: the label of the disk in a floppy drive,
// replaced by the text at OK (an empty text removes it).
class TVolumeLabelForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TVolumeLabelForm(QWidget* parent = nullptr);

  void FormShow() override;
  // The selected drive's label, or a warning when it holds no readable disk.
  void DriveComboChange();
  void ReadLabel(int drive);
  void OKBtnClick();

  QLabel* DriveLabel;
  QComboBox* DriveCombo;
  QLabel* VolumeLabel;
  QLineEdit* VolumeEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
  std::string LabelPath;  // the search path of the last label read ("A:\*.*")
  // The drive chosen in the combo (0 for A:), -1 when none.
  int SelectedDrive() const;
};

extern QPointer<TVolumeLabelForm> VolumeLabelForm;

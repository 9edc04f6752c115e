#pragma once
#include <QPointer>
#include <string>

#include "platform/vcl/forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Disk menu's New Disk Image dialog: the file name of a new hard-disk
// image, its size (with K, M or G), FAT16 or FAT32, and a volume label.
// OK makes the image (see disk/new_disk_image.h); what goes wrong is shown
// in a message box and the dialog stays open to correct it.
class TNewDiskImageForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TNewDiskImageForm(QWidget* parent = nullptr);

  void FormShow() override;
  void OKBtnClick();
  void BrowseBtnClick();

  QLabel* FileLabel;
  QLineEdit* FileEdit;
  QLabel* SizeLabel;
  QComboBox* SizeCombo;  // editable: a size of the list or any other
  QLabel* FatLabel;
  QComboBox* FatCombo;   // "FAT16", "FAT32"
  QLabel* VolumeLabel;
  QLineEdit* VolumeEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* BrowseBtn;
  // The image the last OK made (a host path).
  std::string MadeImage;
  // A sentence for the status bar about the image just made: where it is,
  // and how to use it.
  std::string MadeText() const;
};

extern QPointer<TNewDiskImageForm> NewDiskImageForm;

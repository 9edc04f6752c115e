#pragma once
#include <QPointer>
#include <string>

#include "platform/vcl/forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The progress window of a format: the status, one gauge, and a button
// that asks the format to stop ("Cancel") and closes the window once it
// has ended ("Close"). Shown without being modal.
class TFormatProgForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TFormatProgForm(QWidget* parent = nullptr);

  // The formatter's callback (TFormatCallback); true asks it to stop.
  bool FormatProgress(std::uint8_t Value, std::uint8_t LastTrack, std::uint8_t Stage);
  void CancelBtnClick();
  // Escape acts as the button.
  void reject() override;
  int ModalResult() const { return modalResult_; }

  QLabel* StatusLabel;
  QProgressBar* Gauge1;
  QPushButton* CancelBtn;
  std::string DriveText;   // "Drive A:"
  std::string SizeText;    // "1.44 M"
  std::string VolumeText;  // the label, at most 11 characters

 private:
  int modalResult_ = 0;
  bool running_ = false;
  friend void RunFormat(TFormatProgForm& form);
};

// Formats disks in the window's drive with its capacity and label until
// the user formats no other.
void RunFormat(TFormatProgForm& form);

// The Format Disk dialog: drive, capacity and volume label.
class TFormatForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TFormatForm(QWidget* parent = nullptr);

  void FormShow() override;
  // The capacities the drive can format, the largest selected; "None" for
  // a drive whose type the BIOS does not report.
  void FillCapacities(int drive);
  void DriveComboChange();
  void OKBtnClick();

  QLabel* DriveLabel;
  QComboBox* DriveCombo;
  QLabel* SizeLabel;
  QComboBox* SizeCombo;
  QLabel* VolumeLabel;
  QLineEdit* VolumeEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
};

extern QPointer<TFormatForm> FormatForm;
extern QPointer<TFormatProgForm> FormatProgForm;

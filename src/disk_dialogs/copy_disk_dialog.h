#pragma once
#include <QPointer>
#include <string>

#include "platform/vcl/forms.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of a disk copy: what is being done, and a gauge for
// the tracks read and one for the tracks written. Shown without being
// modal; its button asks the copy to stop ("Cancel") and closes the window
// once the copy has ended ("Close").
class TDiskProgForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TDiskProgForm(QWidget* parent = nullptr);

  // Progress reports of the copy (TTrackProgressEvent): the drive and
  // track, the gauge, pending messages handled; false once a stop was asked.
  bool SourceProgress(std::uint16_t Percent, std::uint16_t Track);
  bool DestProgress(std::uint16_t Percent, std::uint16_t Track);
  void CancelBtnClick();
  // Escape acts as the button.
  void reject() override;
  // The stop request: the window's modal result.
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  QLabel* StatusLabel;
  QLabel* SourceLabel;
  QLabel* SourceProgLabel;
  QProgressBar* SourceGauge;
  QLabel* TargetLabel;
  QLabel* TargetProgLabel;
  QProgressBar* TargetGauge;
  QPushButton* CancelBtn;
  std::string SourceText;
  std::string DestText;

 private:
  bool Report(QLabel* label, QProgressBar* gauge, const std::string& drive, std::uint16_t percent,
              std::uint16_t track);
  int modalResult_ = 0;
  bool running_ = false;

  friend void RunCopy(TDiskProgForm& form);
};

// Runs one copy from the window's SourceText drive to its DestText drive.
void RunCopy(TDiskProgForm& form);

// The Copy Disk dialog: source and destination among the floppy drives.
class TCopyDiskForm : public vcl::Form {
  Q_OBJECT
 public:
  explicit TCopyDiskForm(QWidget* parent = nullptr);

  void FormShow() override;
  void OKBtnClick();

  QLabel* SourceLabel;
  QComboBox* SourceCombo;
  QLabel* TargetLabel;
  QComboBox* TargetCombo;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
};

extern QPointer<TCopyDiskForm> CopyDiskForm;
extern QPointer<TDiskProgForm> DiskProgForm;

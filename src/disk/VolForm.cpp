/*
 * Shows a floppy disk's volume label and writes the edited one back. Opening the form or choosing
 * another drive reads the label through ReadLabel; OK detects the disk's format, writes the label
 * through the resulting TDisk and calls DiskChanged.
 */
#include "disk/VolForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

#include "disk/Disk.h"
#include "disk/disk_questions.h"
#include "disk/InsertDisk.h"
#include "disk/disk_dialog.h"
#include "fileops/Filehelp.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

QPointer<TVolumeLabelForm> VolumeLabelForm;

TVolumeLabelForm::TVolumeLabelForm(QWidget* parent) : QDialog(parent) {
  disk_dialog::SetUp(*this, "VolumeLabelForm", "Disk Volume Label", 346, 110);
  DriveCombo = disk_dialog::LabelledCombo(*this, "&Disk In", "DriveCombo", 16, DriveLabel);
  VolumeLabel = new QLabel("&Volume Label", this);
  VolumeLabel->setGeometry(12, 56, 120, 16);
  VolumeEdit = new QLineEdit(this);
  VolumeEdit->setObjectName("VolumeEdit");
  VolumeEdit->setGeometry(136, 52, 110, 24);
  VolumeLabel->setBuddy(VolumeEdit);
  const disk_dialog::Buttons b = disk_dialog::AddButtons(*this, 262, [this] { OKBtnClick(); }, "volume");
  OKBtn = b.ok;
  CancelBtn = b.cancel;
  HelpBtn = b.help;
  connect(DriveCombo, &QComboBox::activated, this, [this] { vcl::Application::Guarded([this] { DriveComboChange(); }); });
}

void TVolumeLabelForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as when a minimised window is
  // restored; skipping them keeps a label the user is typing.
  if (!event->spontaneous()) FormShow();
}

int TVolumeLabelForm::SelectedDrive() const {
  return disk_dialog::DriveOfText(vcl::FromQ(DriveCombo->currentText()));
}

void TVolumeLabelForm::FormShow() {
  disk_dialog::FillFloppyDrives(DriveCombo, "Drive ");
  DriveCombo->setCurrentIndex(0);
  const int drive = SelectedDrive();
  if (drive >= 0 && DriveReady(drive))
    ReadLabel(drive);
  else
    VolumeEdit->clear();
}

void TVolumeLabelForm::DriveComboChange() {
  const int drive = SelectedDrive();
  if (drive >= 0 && DriveReady(drive)) {
    ReadLabel(drive);
    return;
  }
  VolumeEdit->clear();
  DiskMessage("Make sure that the disk is in " + vcl::FromQ(DriveCombo->currentText()) +
                      "\rand is properly formatted.",
                  vcl::mtWarning, vcl::mbOK);
}

void TVolumeLabelForm::ReadLabel(int drive) {
  // Drive 0 gives "A:\*.*".
  LabelPath = std::string(1, char('A' + drive)) + ":\\*.*";
  VolumeEdit->setText(vcl::ToQ(ReadVolumeLabel(std::uint8_t(drive))));
}

void TVolumeLabelForm::OKBtnClick() {
  // Set before the work, so the form closes with OK on each of the paths below.
  vcl::SetModalResult(*this, vcl::mrOk);
  const int drive = SelectedDrive();
  if (drive < 0) return;
  std::unique_ptr<TDisk> disk;
  try {
    disk = DetectDisk(std::uint8_t(drive));
  } catch (const std::exception&) {
  }
  // Null covers both an unrecognised disk and an exception during detection; nothing is written
  // and DiskChanged is not called.
  if (!disk) return;
  disk->WriteVolumeLabel(vcl::FromQ(VolumeEdit->text()));
  if (DiskChanged) DiskChanged(drive);
}



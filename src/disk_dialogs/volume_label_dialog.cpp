/*
 * Shows the volume label of the disk in a floppy drive and writes the edited text back. Opening
 * the form or choosing another drive reads the label through ReadLabel if the drive is ready. OK
 * checks the text, closes the form, then detects the disk afresh and writes to it. DiskChanged,
 * shared with the insert and eject dialogs, is told last.
 */
#include "disk_dialogs/volume_label_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "disk/disk.h"
#include "disk/disk_questions.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "disk_dialogs/drive_fields.h"
#include "fileops/file_helpers.h"
#include "fileops/help_topics.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

QPointer<TVolumeLabelForm> VolumeLabelForm;

TVolumeLabelForm::TVolumeLabelForm(QWidget* parent) : vcl::Form(parent, "VolumeLabelForm", "Disk Volume Label", {}) {
  DriveCombo = drive_fields::AddField<QComboBox>(*this, "DriveCombo", "&Disk In", 16, DriveLabel);
  VolumeEdit = drive_fields::AddField<QLineEdit>(*this, "VolumeEdit", "&Volume Label", 56, VolumeLabel);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { ShowHelpTopic(this, "volume"); });
  drive_fields::PlaceButtonColumn(*this, {OKBtn, CancelBtn, HelpBtn}, {262, 8}, {346, 110});
  connect(DriveCombo, &QComboBox::activated, this, Guard([this] { DriveComboChange(); }));
}

int TVolumeLabelForm::SelectedDrive() const {
  return drive_fields::DriveOfText(vcl::FromQ(DriveCombo->currentText()));
}

// The first drive is tried without a warning: if it is not ready the field is just left blank,
// whereas DriveComboChange also shows a message.
void TVolumeLabelForm::FormShow() {
  drive_fields::FillFloppyDrives(DriveCombo, "Drive ");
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
  LabelPath = std::string(1, char('A' + drive)) + ":\\*.*";
  VolumeEdit->setText(vcl::ToQ(ReadVolumeLabel(std::uint8_t(drive))));
}

void TVolumeLabelForm::OKBtnClick() {
  // A label no disk can hold is refused; the dialog stays open to correct it.
  if (!VolumeLabelAccepted(vcl::FromQ(VolumeEdit->text()))) return;
  // From here on the form closes in every case. With no drive chosen or no disk detected, nothing
  // is written and DiskChanged is not called.
  vcl::SetModalResult(*this, vcl::mrOk);
  const int drive = SelectedDrive();
  if (drive < 0) return;
  std::unique_ptr<TDisk> disk;
  try {
    // The catch covers detection only, where a std::exception leaves disk null. A failure thrown
    // by WriteVolumeLabel goes on to the caller and skips DiskChanged.
    disk = DetectDisk(std::uint8_t(drive));
  } catch (const std::exception&) {
  }
  if (!disk) return;
  disk->WriteVolumeLabel(vcl::FromQ(VolumeEdit->text()));
  if (DiskChanged) DiskChanged(drive);
}



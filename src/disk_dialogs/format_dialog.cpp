/*
 * Asks for a floppy drive, capacity and volume label, then formats one or more disks with progress
 * in a second window. TFormatForm offers the capacities that suit the BIOS drive type, and its OK
 * handler copies the choices as text into the shared FormatProgForm before calling RunFormat.
 * RunFormat turns the texts back into a drive and a type, and passes FormatProgress to the disk's
 * Format as its callback. A stop is kept in modalResult_ and acted on at the next stage 1 report,
 * while running_ keeps the window open until the work has ended.
 */
#include "disk_dialogs/format_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "disk/disk.h"
#include "disk/disk_bios.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "disk/disk_hold.h"
#include "disk/disk_questions.h"
#include "disk/disk_replacement.h"
#include "disk_dialogs/drive_fields.h"
#include "fileops/file_helpers.h"
#include "fileops/help_topics.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/long_operation.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

// The progress form must exist before OK is pressed in the format dialog, which uses it directly.
QPointer<TFormatForm> FormatForm;
QPointer<TFormatProgForm> FormatProgForm;

namespace {

// The capacities of the Format Disk dialog and the format type (the
// NativeType of the disk class) each one formats.
struct Capacity {
  // Compared exactly with the chosen list entry, so it must match the strings in FillCapacities
  // letter for letter.
  const char* text;
  std::uint8_t type;
};
constexpr Capacity kCapacities[] = {{"360 K", 1}, {"1.2 M", 2}, {"720 K", 3}, {"1.44 M", 4}};

std::uint8_t TypeOfCapacity(const std::string& text) {
  for (const Capacity& c : kCapacities)
    if (text == c.text) return c.type;
  // No format type is 0, so the list entry "None" ends here and RunFormat then creates no disk
  // object.
  return 0;
}

}  // namespace

TFormatProgForm::TFormatProgForm(QWidget* parent)
    // No close box: the button stops the format and, after it, closes.
    : vcl::Form(parent, "FormatProgForm", "Formatting Disk", {312, 110}, Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  StatusLabel = new QLabel(this);
  StatusLabel->setGeometry(16, 10, 280, 16);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setRange(0, 100);
  Gauge1->setGeometry(16, 36, 280, 20);
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {}, [this] { CancelBtnClick(); });
  const QSize button = ButtonSize({CancelBtn}, {74, 27});
  CancelBtn->setGeometry((width() - button.width()) / 2, 72, button.width(), button.height());
}

void TFormatProgForm::reject() { CancelBtnClick(); }

// During a format this only leaves a request that FormatProgress finds later; the window stays up
// because the format still writes to its labels.
void TFormatProgForm::CancelBtnClick() {
  modalResult_ = vcl::mrCancel;
  if (!running_) hide();
}

// Called by the running format through the lambda in RunFormat. Only stage 1 can answer true and
// so stop the format; the other stages just update the window or show a message.
bool TFormatProgForm::FormatProgress(std::uint8_t Value, std::uint8_t LastTrack, std::uint8_t Stage) {
  // A stopped or failed format is reported before it is abandoned: the box
  // can still say what it leaves on the disk.
  const auto withLeft = [this](const std::string& message) {
    return WithDiskLeftSentence(message, std::uint8_t(std::max(0, drive_fields::DriveOfText(DriveText))), "The disk");
  };
  switch (Stage) {
    case 1:
      // Tested before the track is announced, so a stop asked during one track takes effect before
      // the next one is formatted. The window is hidden first, leaving the message box alone on
      // the screen.
      if (modalResult_ == vcl::mrCancel) {
        hide();
        DiskMessage(withLeft("Formatting has been cancelled!!"), vcl::mtInformation, vcl::mbOK);
        return true;
      }
      StatusLabel->setText(vcl::ToQ("Formatting " + DriveText + " Track " + std::to_string(Value)));
      // The product is computed as int, so it does not wrap at 255: track 40 of 79 gives 4000 / 79
      // = 50. A last track of 0 shows a full gauge instead of dividing by zero.
      Gauge1->setValue(LastTrack ? Value * 100 / LastTrack : 100);
      // Lets the button's click and repainting through while the format runs; a stop noticed here
      // is answered at the next stage 1 call.
      vcl::Application::ProcessMessages();
      if (vcl::LongOperation::StopRequested()) modalResult_ = vcl::mrCancel;
      return false;
    case 2: StatusLabel->setText(vcl::ToQ("Verifying Track... " + std::to_string(Value))); return false;
    case 3: StatusLabel->setText("Writing Boot, FAT and Volume Label"); return false;
    case 4:
      // Value is the result as an unsigned byte, so negative results must be cast before
      // comparing: frImageInUse, -7, arrives as 249. That case is tested ahead of the cancel check
      // and is therefore reported even after a stop. Other failures after a stop get no box here,
      // as stage 1 is where a stop is announced.
      if (Value == 0) {
        StatusLabel->setText("Finished: Format Successful");
      } else if (Value == std::uint8_t(frImageInUse)) {
        StatusLabel->setText("Finished: Format UnSuccessful");
        DiskMessage(DiskInUseText(std::uint8_t(drive_fields::DriveOfText(DriveText))), vcl::mtError, vcl::mbOK);
      } else if (modalResult_ != vcl::mrCancel) {
        StatusLabel->setText("Finished: Format UnSuccessful");
        DiskMessage(withLeft("Unable to properly format disk.\n\rBe sure to select the correct disk size."),
                    vcl::mtError, vcl::mbOK);
      }
      return false;
    default: return false;
  }
}

// Formats disks in the chosen drive until the user declines another or a step fails. Drive and
// capacity are fixed for the whole run, and one disk object serves all the disks formatted in it.
void RunFormat(TFormatProgForm& form) {
  // The main window waits for the format before it closes (a close request stops it).
  const vcl::LongOperation operation("format");
  bool ok = true;
  // Drops the mrCancel of an earlier run or of closing the window, which would otherwise cancel
  // this format at its first track.
  form.modalResult_ = vcl::mrOk;
  form.running_ = true;
  form.CancelBtn->setText("Cancel");
  const int drive = drive_fields::DriveOfText(form.DriveText);
  const std::uint8_t type = TypeOfCapacity(form.SizeText);
  // Stays null for a text without a drive letter or an unknown capacity; the loop is then skipped
  // and the status line reports the failure.
  std::unique_ptr<TDisk> disk = drive >= 0 && type ? DiskOfNativeType(type, std::uint8_t(drive)) : nullptr;
  if (!disk) ok = false;
  bool again = true;
  while (again && ok) {
    ok = DiskInsertPrompt("Insert disk to be formatted into " + form.DriveText, vcl::mbOK, drive) == vcl::mrOk;
    if (!ok) break;
    form.StatusLabel->setText(vcl::ToQ("Formatting " + form.DriveText + "..."));
    ok = disk->Format(form.VolumeText, true, [&](std::uint8_t v, std::uint8_t l, std::uint8_t s) {
      return form.FormatProgress(v, l, s);
    });
    // Comes before the test of the result, so that the handler, if there is one, hears of failed
    // and stopped formats as well.
    if (DiskChanged) DiskChanged(drive);
    if (!ok) break;
    // Stays 0 when the space cannot be read, so the success message still appears, with 0 K in it.
    std::int64_t free = 0;
    try {
      // DiskSpace counts drives from 1 for A:, whereas the dialogs count from 0.
      const dos::SpaceInfo s = dos::System().DiskSpace(drive + 1);
      // Widened before multiplying: 1 sector per cluster, 512 bytes and 2847 free clusters give
      // 1457664 bytes, shown below as 1423 K.
      free = std::int64_t(s.sectorsPerCluster) * s.bytesPerSector * std::int64_t(s.freeClusters);
    } catch (const dos::EInOutError&) {
    }
    again = DiskMessage("Format successful.\r" + InsertThousands(std::to_string(free >> 10)) +
                                " K Bytes available on disk.\r\rFormat another?\r",
                            vcl::mtInformation, vcl::mbYes | vcl::mbNo) == vcl::mrYes;
  }
  disk.reset();
  // From here on the button closes the window instead of asking for a stop.
  form.running_ = false;
  form.StatusLabel->setText(ok ? "Finished: Format Successful" : "Finished: Format Unsuccessful");
  form.CancelBtn->setText("Close");
}

TFormatForm::TFormatForm(QWidget* parent) : vcl::Form(parent, "FormatForm", "Format Disk", {}) {
  DriveCombo = drive_fields::AddField<QComboBox>(*this, "DriveCombo", "&Disk In", 16, DriveLabel);
  SizeCombo = drive_fields::AddField<QComboBox>(*this, "SizeCombo", "&Capacity", 52, SizeLabel);
  VolumeEdit = drive_fields::AddField<QLineEdit>(*this, "VolumeEdit", "&VolumeLabel", 88, VolumeLabel);
  VolumeEdit->setMaxLength(11);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { ShowHelpTopic(this, "format"); });
  drive_fields::PlaceButtonColumn(*this, {OKBtn, CancelBtn, HelpBtn}, {262, 8}, {346, 124});
  // The activated signal comes from a choice by the user, not from filling the list in code, which
  // is why FormShow calls DriveComboChange itself.
  connect(DriveCombo, &QComboBox::activated, this, Guard([this] { DriveComboChange(); }));
}

void TFormatForm::FormShow() {
  drive_fields::FillFloppyDrives(DriveCombo, "Drive ");
  DriveComboChange();
}

void TFormatForm::DriveComboChange() { FillCapacities(drive_fields::DriveOfText(vcl::FromQ(DriveCombo->currentText()))); }

// Offers what the drive can format, with the largest capacity last. Without a drive, or with a
// type not listed, the single entry "None" keeps the list from being empty.
void TFormatForm::FillCapacities(int drive) {
  SizeCombo->clear();
  switch (drive >= 0 ? BiosDriveType(std::uint8_t(drive)) : 0) {
    case 1: SizeCombo->addItems({"360 K"}); break;
    case 2: SizeCombo->addItems({"360 K", "1.2 M"}); break;
    case 3: SizeCombo->addItems({"720 K"}); break;
    case 4: SizeCombo->addItems({"720 K", "1.44 M"}); break;
    default: SizeCombo->addItems({"None"}); break;
  }
  // Preselects the largest capacity: a type 4 drive has two entries, so index 1, "1.44 M", is
  // chosen.
  SizeCombo->setCurrentIndex(SizeCombo->count() - 1);
}

void TFormatForm::OKBtnClick() {
  // A label no disk can hold is refused before anything is asked; the
  // dialog stays open to correct it.
  if (!VolumeLabelAccepted(vcl::FromQ(VolumeEdit->text().left(11)))) return;
  hide();
  const std::string drive = vcl::FromQ(DriveCombo->currentText());
  if (drive.empty() || DiskMessage("All data on disk in " + drive + " will be overwritten.\rContinue?",
                                       vcl::mtWarning, vcl::mbOKCancel) != vcl::mrOk) {
    vcl::SetModalResult(*this, vcl::mrCancel);
    return;
  }
  // RunFormat takes its drive, capacity and label from these three texts, so all are set before it
  // is called.
  FormatProgForm->DriveText = drive;
  FormatProgForm->SizeText = vcl::FromQ(SizeCombo->currentText());
  if (VolumeEdit->text().size() > 11) VolumeEdit->setText(VolumeEdit->text().left(11));
  FormatProgForm->VolumeText = vcl::FromQ(VolumeEdit->text());
  drive_fields::ShowProgressAboveQuestions(*FormatProgForm);
  FormatProgForm->raise();
  RunFormat(*FormatProgForm);
  // Reports that the format was run, whatever its result; the progress window shows how it ended.
  vcl::SetModalResult(*this, vcl::mrOk);
}

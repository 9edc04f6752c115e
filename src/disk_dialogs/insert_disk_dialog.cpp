/*
 * Lets the user put a disk image into a drive or take a disk out, and offers the same insertion
 * from inside the disk code's own questions. One form class serves both jobs, its mode fixed at
 * construction. ShowDrives has to fill the list before the form is shown; OK then makes the
 * change, closes the form and tells DiskChanged. InstallDiskQuestionBoxes hands ShowDiskQuestion
 * to the disk code, and its extra button leads back to the insert form through RunInsertDisk.
 */
#include "disk_dialogs/insert_disk_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "disk/disk_questions.h"
#include "disk/disk_slots.h"
#include "disk_dialogs/drive_fields.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

QPointer<TDiskSlotForm> InsertDiskForm;
QPointer<TDiskSlotForm> EjectDiskForm;
std::function<void(int drive)> DiskChanged;

// Eject mode returns early with ImageLabel, ImageEdit and BrowseBtn still null, so a method shared
// by both modes must test ImageEdit or mode_ before it touches them.
TDiskSlotForm::TDiskSlotForm(QWidget* parent, Mode mode)
    : vcl::Form(parent, mode == Insert ? "InsertDiskForm" : "EjectDiskForm",
                mode == Insert ? "Insert Disk Image" : "Eject Disk", {}),
      mode_(mode) {
  DriveLabel = new QLabel("&Drive", this);
  const QSize caption = vcl::FitSize(*DriveLabel, {60, 16});
  DriveLabel->setGeometry(12, 14, caption.width(), caption.height());
  DriveCombo = new QComboBox(this);
  DriveCombo->setObjectName("DriveCombo");
  DriveLabel->setBuddy(DriveCombo);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  if (mode == Eject) {
    DriveCombo->setGeometry(std::max(80, DriveLabel->x() + caption.width() + 8), 10, 80, 24);
    drive_fields::PlaceButtonColumn(*this, {OKBtn, CancelBtn}, {176, 8}, {260, 80});
    return;
  }
  ImageLabel = new QLabel("&Image File", this);
  const QSize image = vcl::FitSize(*ImageLabel, {66, 16});
  ImageLabel->setGeometry(12, 50, image.width(), image.height());
  // Both fields start to the right of the wider caption and no further left than 80: with captions
  // 60 and 66 wide, 12 + 66 + 8 puts them at 86.
  const int fieldsLeft = std::max(80, 12 + std::max(caption.width(), image.width()) + 8);
  DriveCombo->setGeometry(fieldsLeft, 10, 80, 24);
  ImageEdit = new QLineEdit(this);
  ImageEdit->setObjectName("ImageEdit");
  ImageEdit->setGeometry(fieldsLeft, 46, 244, 24);
  ImageLabel->setBuddy(ImageEdit);
  BrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { BrowseBtnClick(); }, "&Browse...");
  drive_fields::PlaceButtonColumn(*this, {OKBtn, CancelBtn, BrowseBtn}, {336, 8}, {420, 112});
  // Another drive: the image it holds now.
  connect(DriveCombo, &QComboBox::activated, this,
          Guard([this] { ImageEdit->setText(vcl::ToQ(InsertedImage(SelectedDrive()))); }));
}

void TDiskSlotForm::ShowDrives(int drive) {
  if (mode_ == Insert) {
    drive_fields::FillDrives(DriveCombo, "", ImageDriveLetters());
    // A hard-disk or CD-ROM image may also become a drive of its own.
    if (const char letter = NewImageDriveLetter()) {
      DriveCombo->addItem(QString(QChar(letter)) + ": (new drive)");
      // The list may be wider than the field, so the entry is read whole.
      DriveCombo->view()->setMinimumWidth(DriveCombo->view()->sizeHintForColumn(0) + 8);
    }
  } else
    drive_fields::FillFloppyDrives(DriveCombo, "");
  // A partition's drive stands for its disk line, listed by its first drive.
  if (const dos::Drive* d = dos::System().Drives().Find(drive); d && d->Config().IsDiskImage())
    drive = d->Config().diskLine - 'A';
  // The whole text must match, so drive 2 finds "C:" but not "C: (new drive)". A partition on
  // drive 3 whose diskLine is 'C' has become 2 by now and also looks for "C:". A drive that is not
  // listed falls back to the first entry.
  const int at = DriveCombo->findText(QString(QChar('A' + drive)) + ":");
  DriveCombo->setCurrentIndex(at >= 0 ? at : 0);
  // Setting the index from code does not emit activated, so the image name has to be filled in
  // here as well.
  if (ImageEdit) ImageEdit->setText(vcl::ToQ(InsertedImage(SelectedDrive())));
}

int TDiskSlotForm::SelectedDrive() const { return drive_fields::DriveOfText(vcl::FromQ(DriveCombo->currentText())); }

// A missing name or a failed insertion returns before the modal result is set, which is what keeps
// the dialog open. With no drive chosen it ends as Cancel, so RunInsertDisk reports false.
void TDiskSlotForm::OKBtnClick() {
  const int drive = SelectedDrive();
  if (drive < 0) {
    vcl::SetModalResult(*this, vcl::mrCancel);
    return;
  }
  if (mode_ == Eject) {
    EjectDisk(drive);
  } else {
    const std::string image = vcl::FromQ(ImageEdit->text().trimmed());
    if (image.empty()) {
      DiskMessage("Choose the disk image file to insert.", vcl::mtWarning, vcl::mbOK);
      return;
    }
    const dos::Drive* d = dos::System().Drives().Find(drive);
    const bool floppy = d && d->Kind() == dos::DriveKind::Floppy;
    // A letter for which Find gives no drive takes the same route as a hard disk or CD-ROM. An
    // empty string means success; any other text is the message to show.
    const std::string failed = floppy ? InsertDiskImage(drive, image) : InsertOtherImage(drive, image);
    if (!failed.empty()) {
      DiskMessage(failed, vcl::mtError, vcl::mbOK);
      return;
    }
  }
  vcl::SetModalResult(*this, vcl::mrOk);
  // Not reached when an insertion failed. The callback may be unset, and calling an empty
  // std::function throws.
  if (DiskChanged) DiskChanged(drive);
}

void TDiskSlotForm::BrowseBtnClick() {
  QFileDialog browse(this, "Disk Image");
  browse.setObjectName("DiskImageDlg");
  browse.setNameFilters({"Disk Images (*.img *.ima *.vfd *.flp)",
                         "Hard Disk Images (*.img *.hdd *.dsk *.raw *.bin *.vhd)", "CD-ROM Images (*.iso)",
                         "All Files (*)"});
  // A new name is allowed: it becomes a blank disk.
  browse.setFileMode(QFileDialog::AnyFile);
  browse.setAcceptMode(QFileDialog::AcceptOpen);
  browse.setOption(QFileDialog::DontConfirmOverwrite, true);
  const int result = vcl::RunCommonDialog("DiskImageDlg", &browse, [](QWidget* d) {
    return static_cast<QFileDialog*>(d)->exec() == QDialog::Accepted ? int(vcl::mrOk) : int(vcl::mrCancel);
  });
  // A cancelled browse leaves the typed name as it was. The choice only fills the field; nothing
  // is inserted until OK.
  if (result == vcl::mrOk && !browse.selectedFiles().isEmpty()) ImageEdit->setText(browse.selectedFiles().front());
}

// InsertDiskForm must already exist. The list is filled first so that the form opens with the
// requested drive selected.
bool RunInsertDisk(int drive) {
  InsertDiskForm->ShowDrives(drive);
  return vcl::ShowModal(*InsertDiskForm) == vcl::mrOk;
}

namespace {

// The texts break their lines with CR (and LF CR) as the platform's boxes
// do; a Qt label breaks at LF only.
std::string Displayed(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF and LF CR count as one break, a repeated CR or LF as two: "A\r\n\rB" becomes "A\n\nB".
    const bool pair = i + 1 < text.size() && ((text[i] == '\r' && text[i + 1] == '\n') ||
                                              (text[i] == '\n' && text[i + 1] == '\r'));
    if (text[i] == '\r' || text[i] == '\n') {
      out += '\n';
      if (pair) ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A negative drive means there is no drive to insert into, so the plain message box is enough.
// Otherwise the question comes back after each visit to the insert dialog, whether or not a disk
// was inserted, until it is answered with another button.
int ShowDiskQuestion(const vcl::ModalRequest& request, int drive) {
  vcl::ModalRequest r = request;
  r.text = Displayed(request.text);
  if (drive < 0) return vcl::ShowMessageBox(r);
  QWidget* owner = QApplication::activeWindow();
  for (;;) {
    // A QMessageBox closes on any of its buttons, so each round builds a new one, under the owner
    // taken once before the loop.
    QMessageBox box(QMessageBox::Information, vcl::ToQ(r.caption), vcl::ToQ(r.text), QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    QPushButton* cancel = (r.buttons & vcl::mbCancel) ? box.addButton("Cancel", QMessageBox::RejectRole) : nullptr;
    QPushButton* image = box.addButton("Disk &Image...", QMessageBox::ActionRole);
    box.setDefaultButton(ok);
    // Without a Cancel button Escape counts as OK, so a question that offers no Cancel cannot
    // return mrCancel from here.
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : ok);
    box.exec();
    if (box.clickedButton() != image) return cancel && box.clickedButton() == cancel ? int(vcl::mrCancel) : int(vcl::mrOk);
    RunInsertDisk(drive);
  }
}

}  // namespace

void InstallDiskQuestionBoxes() { SetDiskQuestionShower(ShowDiskQuestion); }

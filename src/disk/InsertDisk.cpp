/*
 * Provides the dialog that inserts a disk image into a floppy drive or ejects one, and a message
 * box that offers this dialog while a question about a disk is open. One form class serves both
 * modes. RunInsertDisk fills the form for a drive and shows it, OK carries out the change, and
 * DiskChanged then tells whoever has registered. ShowDiskQuestion calls RunInsertDisk from its
 * extra button and asks its question again afterwards.
 */
#include "disk/InsertDisk.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "disk/disk_questions.h"
#include "disk/disk_slots.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

// A QPointer turns null when its form is destroyed, for instance along with its parent, so
// RunInsertDisk can tell that it needs a new one.
QPointer<TDiskSlotForm> InsertDiskForm;
QPointer<TDiskSlotForm> EjectDiskForm;
std::function<void(int drive)> DiskChanged;

TDiskSlotForm::TDiskSlotForm(QWidget* parent, Mode mode) : QDialog(parent), mode_(mode) {
  setObjectName(mode == Insert ? "InsertDiskForm" : "EjectDiskForm");
  setWindowTitle(mode == Insert ? "Insert Disk Image" : "Eject Disk");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFont(vcl::DialogFont());
  setFixedSize(mode == Insert ? 420 : 260, mode == Insert ? 112 : 80);
  DriveLabel = new QLabel("&Drive", this);
  DriveLabel->setGeometry(12, 14, 60, 16);
  DriveCombo = new QComboBox(this);
  DriveCombo->setObjectName("DriveCombo");
  DriveCombo->setGeometry(80, 10, 80, 24);
  DriveLabel->setBuddy(DriveCombo);
  const int buttonsLeft = mode == Insert ? 336 : 176;
  // The image controls are made only for Insert; ShowDrives checks ImageEdit before using it.
  if (mode == Insert) {
    ImageLabel = new QLabel("&Image File", this);
    ImageLabel->setGeometry(12, 50, 66, 16);
    ImageEdit = new QLineEdit(this);
    ImageEdit->setObjectName("ImageEdit");
    ImageEdit->setGeometry(80, 46, 244, 24);
    ImageLabel->setBuddy(ImageEdit);
    BrowseBtn = new QPushButton("&Browse...", this);
    BrowseBtn->setGeometry(buttonsLeft, 76, 74, 27);
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { BrowseBtnClick(); }); });
    // Another drive: the image it holds now.
    connect(DriveCombo, &QComboBox::activated, this,
            [this] { ImageEdit->setText(vcl::ToQ(InsertedImage(SelectedDrive()))); });
  }
  OKBtn = new QPushButton("OK", this);
  OKBtn->setGeometry(buttonsLeft, 8, 74, 27);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(buttonsLeft, 42, 74, 27);
  connect(OKBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { OKBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrCancel); });
}

// Refills the list each time and selects the given drive, counted from 0 for A, so 1 looks for
// "B:". A drive not in the list falls back to the first entry. The image text is set here as well,
// because the combo box's activated signal comes only from the user's choice, not from
// setCurrentIndex.
void TDiskSlotForm::ShowDrives(int drive) {
  DriveCombo->clear();
  for (char letter : FloppyDriveLetters()) DriveCombo->addItem(QString(QChar(letter)) + ":");
  const int at = DriveCombo->findText(QString(QChar('A' + drive)) + ":");
  DriveCombo->setCurrentIndex(at >= 0 ? at : 0);
  if (ImageEdit) ImageEdit->setText(vcl::ToQ(InsertedImage(SelectedDrive())));
}

// "B:" gives 1; an empty combo box gives -1, which OKBtnClick treats as Cancel.
int TDiskSlotForm::SelectedDrive() const {
  const QString text = DriveCombo->currentText();
  return text.isEmpty() ? -1 : text[0].toLatin1() - 'A';
}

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
    // The returned text is empty on success and otherwise says what failed. Returning before the
    // modal result is set keeps the dialog open for another try.
    if (const std::string failed = InsertDiskImage(drive, image); !failed.empty()) {
      DiskMessage(failed, vcl::mtError, vcl::mbOK);
      return;
    }
  }
  vcl::SetModalResult(*this, vcl::mrOk);
  // Called only after the insert or eject has been carried out; the function may be unset, hence
  // the test.
  if (DiskChanged) DiskChanged(drive);
}

void TDiskSlotForm::BrowseBtnClick() {
  QFileDialog browse(this, "Disk Image");
  browse.setObjectName("DiskImageDlg");
  browse.setNameFilters({"Disk Images (*.img *.ima *.vfd *.flp)", "All Files (*)"});
  // A new name is allowed: it becomes a blank disk.
  browse.setFileMode(QFileDialog::AnyFile);
  browse.setAcceptMode(QFileDialog::AcceptOpen);
  browse.setOption(QFileDialog::DontConfirmOverwrite, true);
  const int result = vcl::RunCommonDialog("DiskImageDlg", &browse, [](QWidget* d) {
    return static_cast<QFileDialog*>(d)->exec() == QDialog::Accepted ? int(vcl::mrOk) : int(vcl::mrCancel);
  });
  if (result == vcl::mrOk && !browse.selectedFiles().isEmpty()) ImageEdit->setText(browse.selectedFiles().front());
}

bool RunInsertDisk(QWidget* owner, int drive) {
  // The form is made once and reused, and the owner of that first call remains its parent.
  if (!InsertDiskForm) InsertDiskForm = new TDiskSlotForm(owner, TDiskSlotForm::Insert);
  InsertDiskForm->ShowDrives(drive);
  return vcl::ShowModal(*InsertDiskForm) == vcl::mrOk;
}

namespace {

// The texts break their lines with CR (and LF CR) as the platform's boxes
// do; a Qt label breaks at LF only.
std::string Displayed(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF and LF CR count as one break, so "a\n\rb" becomes "a\nb", while two CRs in a row stay
    // two breaks.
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

int ShowDiskQuestion(const vcl::ModalRequest& request, int drive) {
  vcl::ModalRequest r = request;
  r.text = Displayed(request.text);
  // Without a drive there is nothing to insert an image into, so the ordinary message box is
  // enough.
  if (drive < 0) return vcl::ShowMessageBox(r);
  QWidget* owner = QApplication::activeWindow();
  // Each round builds a new box. The Disk Image button leads back here whether or not an image was
  // inserted; OK, Cancel or closing the box ends the loop.
  for (;;) {
    QMessageBox box(QMessageBox::Information, vcl::ToQ(r.caption), vcl::ToQ(r.text), QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    QPushButton* cancel = (r.buttons & vcl::mbCancel) ? box.addButton("Cancel", QMessageBox::RejectRole) : nullptr;
    QPushButton* image = box.addButton("Disk &Image...", QMessageBox::ActionRole);
    box.setDefaultButton(ok);
    // Escape counts as Cancel where that button exists and as OK otherwise.
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : ok);
    box.exec();
    if (box.clickedButton() != image) return cancel && box.clickedButton() == cancel ? int(vcl::mrCancel) : int(vcl::mrOk);
    RunInsertDisk(owner, drive);
  }
}

}  // namespace

void InstallDiskQuestionBoxes() { SetDiskQuestionShower(ShowDiskQuestion); }

/*
 * Collects the file name, size, file system and label of a new hard-disk image and has the image
 * made. FormShow resets the fields, and OK checks the entries in turn, stopping at the first it
 * cannot use. Once MakeNewDiskImage reports no failure, the path is kept in MadeImage for MadeText
 * and the form closes.
 */
#include "disk_dialogs/new_disk_image_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "disk/disk_questions.h"
#include "disk/new_disk_image.h"
#include "disk_dialogs/drive_fields.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

QPointer<TNewDiskImageForm> NewDiskImageForm;

namespace {

// Sizes emulators' disks commonly have; any other may be typed.
const QStringList kSizes{"32M", "64M", "128M", "256M", "512M", "1G", "2G", "4G", "8G", "16G", "32G"};
// An index into kSizes counted from 0, so a size added before 256M moves the default.
constexpr int kDefaultSize = 3;  // 256M: within what FAT16 and every DOS reach

}  // namespace

TNewDiskImageForm::TNewDiskImageForm(QWidget* parent)
    : vcl::Form(parent, "NewDiskImageForm", "New Disk Image", {}) {
  FileEdit = drive_fields::AddField<QLineEdit>(*this, "FileEdit", "&File Name", 16, FileLabel);
  SizeCombo = drive_fields::AddField<QComboBox>(*this, "SizeCombo", "&Size", 52, SizeLabel);
  FatCombo = drive_fields::AddField<QComboBox>(*this, "FatCombo", "File S&ystem", 88, FatLabel);
  VolumeEdit = drive_fields::AddField<QLineEdit>(*this, "VolumeEdit", "&Volume Label", 124, VolumeLabel);
  FileEdit->resize(220, FileEdit->height());
  SizeCombo->setEditable(true);
  SizeCombo->addItems(kSizes);
  FatCombo->addItems({"FAT16", "FAT32"});
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  BrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { BrowseBtnClick(); }, "&Browse...");
  drive_fields::PlaceButtonColumn(*this, {OKBtn, CancelBtn, BrowseBtn}, {372, 8}, {456, 160});
}

// MadeImage is cleared too, so that after a cancelled dialog it does not still name the image of
// an earlier run.
void TNewDiskImageForm::FormShow() {
  FileEdit->clear();
  SizeCombo->setCurrentIndex(kDefaultSize);
  FatCombo->setCurrentIndex(0);
  VolumeEdit->clear();
  MadeImage.clear();
}

void TNewDiskImageForm::BrowseBtnClick() {
  if (const std::optional<std::string> file =
          vcl::BrowseForNewFile(this, "New Disk Image", {"Disk Images (*.img *.hdd *.dsk *.raw)", "All Files (*)"}))
    FileEdit->setText(vcl::ToQ(*file));
}

void TNewDiskImageForm::OKBtnClick() {
  NewDiskImageRequest request;
  request.path = vcl::FromQ(FileEdit->text().trimmed());
  // Tested before the path is made absolute, while an empty field can still be told from a real
  // name.
  if (request.path.empty()) {
    DiskMessage("Type the name of the new disk image file, or choose it with Browse.", vcl::mtWarning, vcl::mbOK);
    return;
  }
  // A relative name is taken from the program's current directory, and the dots are folded without
  // looking at the disk: in /home, "a/../b.img" becomes "/home/b.img".
  request.path = std::filesystem::absolute(request.path).lexically_normal().string();
  const std::string sizeText = vcl::FromQ(SizeCombo->currentText().trimmed());
  const std::optional<std::uint64_t> bytes = ParseImageSize(sizeText);
  if (!bytes) {
    DiskMessage("The size \"" + sizeText + "\" is not a size: give a number of bytes, or of K, M or G (as 512M).",
                vcl::mtError, vcl::mbOK);
    return;
  }
  request.bytes = *bytes;
  // Depends on the order in which the constructor adds the items: index 1 is FAT32, anything else
  // means FAT16.
  request.fatBits = FatCombo->currentIndex() == 1 ? 32 : 16;
  // The label is passed on as typed, whereas the path and size are trimmed.
  request.label = vcl::FromQ(VolumeEdit->text());
  if (!VolumeLabelAccepted(request.label)) return;
  // The returned text is the failure; an empty one means the image was made.
  if (const std::string failed = MakeNewDiskImage(request); !failed.empty()) {
    DiskMessage(failed, vcl::mtError, vcl::mbOK);
    return;
  }
  MadeImage = request.path;
  vcl::SetModalResult(*this, vcl::mrOk);
}

std::string TNewDiskImageForm::MadeText() const {
  return "Made " + MadeImage + ": insert it with Insert Disk Image...";
}

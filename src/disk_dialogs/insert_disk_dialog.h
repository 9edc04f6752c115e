#pragma once
#include <QPointer>
#include <functional>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Disk menu's Insert Disk Image and Eject Disk dialogs: a drive and,
// to insert, the image file. Insert offers every image drive (floppy
// drives, hard-disk image lines by their first drive, CD-ROM drives on
// disc images); for a floppy drive a new name becomes a blank image of the
// drive's own capacity. Eject offers the floppy drives. OK does the
// change; a failure is reported and the dialog stays open.
class TDiskSlotForm : public vcl::Form {
  Q_OBJECT
 public:
  enum Mode { Insert, Eject };
  TDiskSlotForm(QWidget* parent, Mode mode);

  // Offers the drives, `drive` (0 A:) selected when it is one (a
  // partition's drive selects its disk line's first drive).
  void ShowDrives(int drive);
  void OKBtnClick();
  void BrowseBtnClick();
  // The drive chosen (0 A:), -1 when there is none.
  int SelectedDrive() const;

  QLabel* DriveLabel;
  QComboBox* DriveCombo;
  QLabel* ImageLabel = nullptr;
  QLineEdit* ImageEdit = nullptr;
  QPushButton* BrowseBtn = nullptr;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 private:
  Mode mode_;
};

// The program's two slot dialogs (made at start by the main window).
extern QPointer<TDiskSlotForm> InsertDiskForm;
extern QPointer<TDiskSlotForm> EjectDiskForm;

// Shows the insert dialog for `drive`; true when a disk was inserted.
bool RunInsertDisk(int drive);
// Called after every change of the disk in a drive (the main window
// refreshes its columns and information bar).
extern std::function<void(int drive)> DiskChanged;

// Installs the boxes that show the disk code's questions: the message
// dialog, and for a request to put a disk into a drive ("Insert Source
// Disk") an information box with the same text and buttons and one more
// button that inserts a disk image into the drive without closing the box.
void InstallDiskQuestionBoxes();

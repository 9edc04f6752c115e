// The Disk menu: disk images inserted, made and ejected, Copy Disk, Format
// Disk and Label Disk.
#include <vector>

#include "disk/disk.h"
#include "disk_dialogs/copy_disk_dialog.h"
#include "disk_dialogs/format_dialog.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "disk_dialogs/new_disk_image_dialog.h"
#include "disk_dialogs/volume_label_dialog.h"
#include "fileops/file_helpers.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/qt_strings.h"
#include <QLineEdit>

namespace {

// The drive the browse panel shows, when it is a floppy drive; else A:.
int CurrentFloppy(const std::string& path) {
  const char letter = path.empty() ? 'A' : char(path[0] & ~0x20);
  return letter == 'B' ? 1 : 0;
}

// Drive numbers from C: on, then the floppy drives.
std::vector<int> FirstReadableDrives() {
  std::vector<int> order;
  for (int d = 2; d < 26; ++d) order.push_back(d);
  order.push_back(0);
  order.push_back(1);
  return order;
}

}  // namespace

void TForm1::InsertDiskImage1Click() { RunInsertDisk(CurrentFloppy(BrowsePanel1->CurrentState.GetPath())); }

void TForm1::NewDiskImage1Click() {
  if (vcl::ShowModal(*NewDiskImageForm) == vcl::mrOk) InfoBar1->ShowMessage(NewDiskImageForm->MadeText());
}

void TForm1::EjectDisk1Click() {
  EjectDiskForm->ShowDrives(CurrentFloppy(BrowsePanel1->CurrentState.GetPath()));
  vcl::ShowModal(*EjectDiskForm);
}

void TForm1::CopyDisk1Click() {
  vcl::ShowModal(*CopyDiskForm);
}

void TForm1::FormatDisk1Click() {
  vcl::ShowModal(*FormatForm);
}

void TForm1::LabelDisk1Click() {
  if (vcl::ShowModal(*VolumeLabelForm) != vcl::mrOk) return;
  // What the disk holds now is read back, so the bar never reports a
  // label that was not written.
  const int drive = VolumeLabelForm->SelectedDrive();
  if (drive < 0) return;
  const std::string where = std::string("The disk in drive ") + char('A' + drive) + ":";
  const auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  const std::string wanted = trimmed(dos::UpperAscii(vcl::FromQ(VolumeLabelForm->VolumeEdit->text())));
  std::string now;
  try {
    now = DriveReady(drive) ? ReadVolumeLabel(std::uint8_t(drive)) : std::string();
  } catch (const std::exception&) {
  }
  now = trimmed(now);
  if (dos::UpperAscii(now) != wanted)
    InfoBar1->ShowMessage(where + " could not be labelled.");
  else if (now.empty())
    InfoBar1->ShowMessage(where + " has no label now.");
  else
    InfoBar1->ShowMessage(where + " is now labelled " + now + ".");
}

void TForm1::DiskInDriveChanged(int drive) {
  const char letter = char('A' + drive);
  const std::string current = BrowsePanel1->CurrentState.GetPath();
  const char currentLetter = current.empty() ? 0 : char(current[0] & ~0x20);
  // Another hard-disk image brings other partitions: the drive list is
  // filled afresh, and a drive shown that is gone counts as emptied.
  const dos::Drive* currentDrive = dos::System().Drives().FindLetter(currentLetter);
  TDriveList* drives = BrowsePanel1->DriveList();
  drives->ClearEntries();
  drives->Loaded();
  drives->SelectDrive(std::string(1, currentLetter) + ":");
  const bool shown = currentLetter == letter || (!current.empty() && !currentDrive);
  if (shown && !DriveReady(currentLetter - 'A')) {
    // The disk that was shown is gone: the columns show the first drive
    // that can be read, as the browse panel does after a click on an empty
    // drive, rather than what the old disk held.
    for (int d : FirstReadableDrives())
      if (d != drive && DriveReady(d)) {
        BrowsePanel1->GoTo(std::string(1, char('A' + d)) + ":", " ", 1, 1, -1, false, true);
        break;
      }
  } else {
    DirUpdate(nullptr, std::string(1, letter) + ":\\");
  }
  const std::string now = BrowsePanel1->CurrentState.GetPath();
  if (!now.empty()) InfoBar1->ShowDiskFree(char(now[0] & ~0x20) - 'A');
}

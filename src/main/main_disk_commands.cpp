// The Disk menu: disk images inserted and ejected, Copy Disk, Format Disk
// and Label Disk.
#include "disk/Copydisk.h"
#include "disk/Format1.h"
#include "disk/InsertDisk.h"
#include "disk/VolForm.h"
#include "main/Main4.h"
#include "platform/vcl/forms.h"

namespace {

// The drive the browse panel shows, when it is a floppy drive; else A:.
int CurrentFloppy(const std::string& path) {
  const char letter = path.empty() ? 'A' : char(path[0] & ~0x20);
  return letter == 'B' ? 1 : 0;
}

}  // namespace

void TForm1::InsertDiskImage1Click() { RunInsertDisk(this, CurrentFloppy(BrowsePanel1->CurrentState.GetPath())); }

void TForm1::EjectDisk1Click() {
  if (!EjectDiskForm) EjectDiskForm = new TDiskSlotForm(this, TDiskSlotForm::Eject);
  EjectDiskForm->ShowDrives(CurrentFloppy(BrowsePanel1->CurrentState.GetPath()));
  vcl::ShowModal(*EjectDiskForm);
}

void TForm1::CopyDisk1Click() {
  if (!CopyDiskForm) CopyDiskForm = new TCopyDiskForm(this);
  vcl::ShowModal(*CopyDiskForm);
}

void TForm1::FormatDisk1Click() {
  if (!FormatForm) FormatForm = new TFormatForm(this);
  vcl::ShowModal(*FormatForm);
}

void TForm1::LabelDisk1Click() {
  if (!VolumeLabelForm) VolumeLabelForm = new TVolumeLabelForm(this);
  vcl::ShowModal(*VolumeLabelForm);
}

void TForm1::DiskInDriveChanged(int drive) {
  const std::string root = std::string(1, char('A' + drive)) + ":\\";
  DirUpdate(nullptr, root);
  ScrollPanel21->update();
}

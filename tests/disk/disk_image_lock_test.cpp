// The Disk menu's commands on an image another program holds: Format,
// Copy Disk and Label Disk are refused with a message naming the image, and
// the image stays as it was.
#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>

#include "disk_dialogs/copy_disk_dialog.h"
#include "disk_dialogs/format_dialog.h"
#include "disk/disk_hold.h"
#include "disk_fixture.h"
#include "support/modal_script.h"

namespace hvtest {
namespace {

TEST_F(DiskTest, DiskCommandsRefuseAnImageAnotherProgramHolds) {
  const std::string held = Image("held.img", 1440, {"-n", "HELD"}), source = Image("src.img", 1440);
  Drives(4, held, 4, source);
  bios::Unit(0).SetLockWait(std::chrono::milliseconds(50));
  const std::unique_ptr<TDisk> disk = DetectDisk(0);
  ASSERT_TRUE(disk);
  const std::string before = ReadFile(held);
  // Another window's unit on the same image, in the middle of a change.
  bios::FloppyUnit other(0);
  other.SetDriveType(4);
  ASSERT_TRUE(other.Insert(held));
  const bios::ImageLock::Guard hold = other.Hold(bios::LockMode::kExclusive);
  ASSERT_TRUE(hold.Held());
  const std::string inUse = DiskInUseText(0);
  EXPECT_EQ(inUse.rfind("The disk image " + held + " in drive A: is being used by another program", 0), 0u) << inUse;
  {
    TFormatProgForm form;
    form.DriveText = "Drive A:";
    form.SizeText = "1.44 M";
    ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    RunFormat(form);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert disk to be formatted into Drive A:", inUse}));
    EXPECT_EQ(form.StatusLabel->text().toStdString(), "Finished: Format Unsuccessful");
  }
  {
    TDiskProgForm form;
    form.SourceText = "B:";
    form.DestText = "A:";
    ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    RunCopy(form);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert Source and Destination Disks", inUse}));
    EXPECT_EQ(form.StatusLabel->text().toStdString(), "Finished: Disk Copy Unsuccessful");
  }
  {
    ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    EXPECT_FALSE(disk->WriteVolumeLabel("OTHER"));
    EXPECT_EQ(script.Texts(), std::vector<std::string>{inUse});
  }
  EXPECT_TRUE(ReadFile(held) == before);
}

}  // namespace
}  // namespace hvtest

// The Disk menu in the main window: its items, and the columns and
// information bar following a disk put into or taken out of a drive.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <filesystem>
#include <QLineEdit>

#include "disk/disk_slots.h"
#include "disk_dialogs/new_disk_image_dialog.h"
#include "disk_dialogs/volume_label_dialog.h"
#include "support/modal_script.h"
#include "main_window_fixture.h"
#include "platform/fat/image_tools.h"

namespace {

TEST_F(MainWindowTest, DiskMenuOffersInsertNewEjectCopyFormatAndLabel) {
  auto f = Start();
  std::vector<std::string> items;
  for (QAction* a : f->Disk1->actions())
    if (!a->isSeparator()) items.push_back(a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"&Insert Disk Image...", "&New Disk Image...", "&Eject Disk",
                                             "&Copy Disk...", "&Format Disk...", "&Label Disk..."}));
}

// New Disk Image makes the image and says in the status bar where it is
// and how to use it.
TEST_F(MainWindowTest, NewDiskImageSaysWhereTheImageWasMade) {
  auto f = Start();
  ClickRow(f->BrowsePanel1->List(1), 0);
  const std::string image = dir_ / "emulator.img";
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
    auto* dlg = qobject_cast<TNewDiskImageForm*>(r.widget);
    EXPECT_TRUE(dlg) << r.name;
    if (!dlg) return int(vcl::mrCancel);
    dlg->FileEdit->setText(QString::fromStdString(image));
    dlg->SizeCombo->setEditText("40M");
    dlg->FatCombo->setCurrentIndex(1);
    dlg->OKBtnClick();
    return int(vcl::mrOk);
  });
  f->NewDiskImage1->trigger();
  EXPECT_EQ(f->InfoBar1->MessagePanel->Caption().toStdString(),
            "Made " + image + ": insert it with Insert Disk Image...");
  EXPECT_EQ(std::filesystem::file_size(image), 40u << 20);
  // Cancel makes nothing and leaves the bar alone.
  script.Answer(vcl::mrCancel);
  f->InfoBar1->ShowMessage("before");
  f->NewDiskImage1->trigger();
  EXPECT_EQ(f->InfoBar1->MessagePanel->Caption().toStdString(), "before");
}

TEST_F(MainWindowTest, AChangeOfDiskRefreshesTheColumnAndTheInformationBar) {
  const std::string image = UseFloppyDriveA();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(hvtest::RunTool({"mcopy", "-i", image, dir_ / "root/home/me/notes.txt", "::NOTES.TXT"}), 0);
  auto f = Start();
  ASSERT_EQ(InsertDiskImage(0, image), "");
  f->DiskInDriveChanged(0);
  ClickRow(f->BrowsePanel1->List(1), 0);
  ASSERT_EQ(f->BrowsePanel1->List(2)->Count(), 1);
  EXPECT_EQ(f->InfoBar1->DiskPanel->Caption().toStdString(), "Disk:  1,423 k free");
  EjectDisk(0);
  f->DiskInDriveChanged(0);
  // The old disk's entries are not shown any more: the columns go to C:.
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetPath().substr(0, 1), "C");
  EXPECT_EQ(f->BrowsePanel1->FileList(2)->IndexOfEntry("notes.txt"), -1);
  EXPECT_NE(f->BrowsePanel1->FileList(2)->IndexOfEntry("[home]"), -1);
  EXPECT_NE(f->InfoBar1->DiskPanel->Caption().toStdString(), "Disk:  1,423 k free");
}

// Label Disk says in the status bar what the disk is labelled now, as
// read back from it.
TEST_F(MainWindowTest, LabelDiskSaysTheNewLabelInTheStatusBar) {
  const std::string image = UseFloppyDriveA();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(InsertDiskImage(0, image), "");
  auto f = Start();
  ClickRow(f->BrowsePanel1->List(1), 0);
  hvtest::ModalScript script;
  script.Then([](const vcl::ModalRequest& r) {
    auto* dlg = qobject_cast<TVolumeLabelForm*>(r.widget);
    EXPECT_TRUE(dlg) << r.name;
    if (!dlg) return int(vcl::mrCancel);
    dlg->VolumeEdit->setText("HOLIDAY");
    dlg->OKBtnClick();
    return int(vcl::mrOk);
  });
  f->LabelDisk1->trigger();
  EXPECT_EQ(f->InfoBar1->MessagePanel->Caption().toStdString(), "The disk in drive A: is now labelled HOLIDAY.");
  EXPECT_TRUE(f->InfoBar1->MessagePanel->isVisibleTo(f.get()));
  std::string out;
  hvtest::RunTool({"mlabel", "-s", "-i", image, "::"}, &out);
  EXPECT_NE(out.find("HOLIDAY"), std::string::npos) << out;
  EjectDisk(0);
}

}  // namespace

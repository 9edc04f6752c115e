// The Disk menu in the main window: its items, and the columns and
// information bar following a disk put into or taken out of a drive.
#include <gtest/gtest.h>

#include <QAction>

#include "disk/disk_slots.h"
#include "main_window_fixture.h"
#include "platform/fat/image_tools.h"

namespace {

TEST_F(MainWindowTest, DiskMenuOffersInsertEjectCopyFormatAndLabel) {
  auto f = Start();
  std::vector<std::string> items;
  for (QAction* a : f->Disk1->actions())
    if (!a->isSeparator()) items.push_back(a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"&Insert Disk Image...", "&Eject Disk", "&Copy Disk...",
                                             "&Format Disk...", "&Label Disk..."}));
}

TEST_F(MainWindowTest, AChangeOfDiskRefreshesTheColumnAndTheInformationBar) {
  dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, "", false});
  dos_.reset();
  dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  const std::string image = dir_ / "a.img";
  ASSERT_TRUE(hvtest::MakeImage(image, 1440));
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

}  // namespace

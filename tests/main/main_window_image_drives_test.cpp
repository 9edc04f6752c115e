// Hard-disk image drives in the window: each FAT partition in the drive
// list with the hard-disk picture; Insert Disk Image offers the disk line
// and puts another image in, whose partitions take its drives; a drive
// whose image cannot be read says why when it is chosen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include "disk_dialogs/insert_disk_dialog.h"
#include "fileops/properties_dialog.h"
#include "main_window_fixture.h"
#include "disk/disk_slots.h"
#include "platform/iso/iso_fixture.h"
#include "platform/media/media_fixture.h"
#include "support/modal_script.h"

namespace {

class ImageDrivesWindowTest : public MainWindowTest {
 protected:
  // Makes the table C: and a disk line on D: for `image`.
  void UseDiskLine(const std::string& image) {
    dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
    dos::DriveConfig line;
    line.letter = 'D';
    line.image = image;
    table.AddDiskLine(line);
    dos_.reset();
    dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  }
  static std::vector<std::string> DriveEntries(TForm1& f) {
    std::vector<std::string> out;
    const TDriveList* list = f.BrowsePanel1->DriveList();
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->EntryText(i));
    return out;
  }
  // A script step that fills the insert dialog with `image` and presses OK.
  static hvtest::ModalScript::Handler InsertImage(const std::string& image, std::vector<std::string>* offered) {
    return [image, offered](const vcl::ModalRequest& r) {
      auto* dlg = qobject_cast<TDiskSlotForm*>(r.widget);
      EXPECT_TRUE(dlg) << r.name;
      if (!dlg) return int(vcl::mrCancel);
      for (int i = 0; i < dlg->DriveCombo->count(); ++i) offered->push_back(dlg->DriveCombo->itemText(i).toStdString());
      dlg->ImageEdit->setText(QString::fromStdString(image));
      dlg->OKBtnClick();
      return int(vcl::mrOk);
    };
  }
};

TEST_F(ImageDrivesWindowTest, InsertDiskImageReplacesTheLinesPartitions) {
  const std::string disk = dir_ / "disk.img", stick = dir_ / "stick.img";
  hvtest::MakeMixedMbr(disk);
  ASSERT_EQ(hvtest::Tool({"mkfs.fat", "-C", "-F", "16", "-n", "STICK", stick, "20480"}), 0);
  UseDiskLine(disk);
  auto f = Start();
  EXPECT_EQ(DriveEntries(*f), (std::vector<std::string>{"C:", "D:", "E:"}));
  EXPECT_TRUE(f->BrowsePanel1->DriveList()->Model().At(2).Picture.toImage() ==
              f->BrowsePanel1->DriveList()->Model().At(0).Picture.toImage())
      << "a partition's drive has the fixed disk's picture";
  ClickRow(f->BrowsePanel1->List(1), 2);
  ASSERT_EQ(f->BrowsePanel1->CurrentState.GetPath().substr(0, 2), "E:");

  // A file that is no disk: refused with the reason, the drives as they were.
  hvtest::ModalScript refused;
  std::vector<std::string> offered;
  refused.Then(InsertImage(dir_ / "root/home/me/notes.txt", &offered)).Answer(vcl::mrOk);
  EXPECT_TRUE(RunInsertDisk(4));
  ASSERT_EQ(refused.Asked().size(), 2u);
  EXPECT_NE(refused.Asked()[1].text.find("is too small to be a disk image"), std::string::npos) << refused.Asked()[1].text;
  EXPECT_EQ(offered, (std::vector<std::string>{"D:", "F: (new drive)"}));
  EXPECT_EQ(dos::System().Drives().FindLetter('E')->Config().image, disk);

  // The stick: D: alone, its label, and the columns off the gone E:.
  hvtest::ModalScript script;
  offered.clear();
  script.Then(InsertImage(stick, &offered));
  ASSERT_TRUE(RunInsertDisk(4));
  EXPECT_EQ(DriveEntries(*f), (std::vector<std::string>{"C:", "D:"}));
  EXPECT_EQ(dos::System().Drives().FindLetter('D')->Fs().VolumeLabel(), "STICK");
  EXPECT_NE(f->BrowsePanel1->CurrentState.GetPath().substr(0, 2), "E:");
}

// A CD-ROM image drive takes another disc image; a file that holds no
// ISO 9660 file system is refused and the disc stays.
TEST_F(ImageDrivesWindowTest, ACdromImageDriveTakesAnotherDisc) {
  dir_.WriteFile("one/FIRST.TXT", "1");
  dir_.WriteFile("two/SECOND.TXT", "2");
  const std::string first = dir_ / "one.iso", second = dir_ / "two.iso";
  ASSERT_TRUE(hvtest::MakeIso(dir_ / "one", first, {"-J"}));
  ASSERT_TRUE(hvtest::MakeIso(dir_ / "two", second, {"-J"}));
  dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
  table.Add(dos::DriveConfig{'E', dos::DriveKind::CDROM, "", 0, first});
  dos_.reset();
  dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  EXPECT_EQ(ImageDriveLetters(), std::vector<char>{'E'});
  const std::string refused = InsertOtherImage(4, dir_ / "root/home/me/notes.txt");
  EXPECT_NE(refused.find("is not a CD-ROM image"), std::string::npos) << refused;
  EXPECT_TRUE(dos::System().Exists("E:\\FIRST.TXT"));
  ASSERT_EQ(InsertOtherImage(4, second), "");
  EXPECT_EQ(InsertedImage(4), second);
  EXPECT_TRUE(dos::System().Exists("E:\\SECOND.TXT"));
  EXPECT_EQ(InsertOtherImage(2, second), "Drive C: takes no disk image.");
}

// Insert Disk Image offers the first free letter for an image of a drive
// of its own: a hard-disk image's partitions take it and the letters after
// it, an ISO image becomes a CD-ROM drive, both kept in the table file; a
// file that is neither is refused and adds no drive.
TEST_F(ImageDrivesWindowTest, AnImageBecomesANewDriveAtTheFreeLetter) {
  const std::string disk = dir_ / "disk.img", iso = dir_ / "one.iso";
  hvtest::MakeMixedMbr(disk);
  dir_.WriteFile("one/FIRST.TXT", "1");
  ASSERT_TRUE(hvtest::MakeIso(dir_ / "one", iso, {"-J"}));
  dos_.reset();
  dos_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(dir_ / "root"));
  auto f = Start();
  EXPECT_EQ(NewImageDriveLetter(), 'D');
  const std::string refused = InsertOtherImage(3, dir_ / "root/home/me/notes.txt");
  EXPECT_NE(refused.find("is too small to be a disk image"), std::string::npos) << refused;
  EXPECT_EQ(dos::System().Drives().FindLetter('D'), nullptr);

  hvtest::ModalScript script;
  std::vector<std::string> offered;
  script.Then(InsertImage(disk, &offered));
  ASSERT_TRUE(RunInsertDisk(2));
  EXPECT_EQ(offered, std::vector<std::string>{"D: (new drive)"});
  EXPECT_EQ(DriveEntries(*f), (std::vector<std::string>{"C:", "D:", "E:"}));
  EXPECT_EQ(NewImageDriveLetter(), 'F');
  ASSERT_EQ(InsertOtherImage(5, iso), "");
  EXPECT_EQ(dos::System().Drives().FindLetter('F')->Kind(), dos::DriveKind::CDROM);
  EXPECT_TRUE(dos::System().Exists("F:\\FIRST.TXT"));
  const std::string table = hvtest::ReadFile(dos::PlatformConfigDir() + "/drives.conf");
  EXPECT_NE(table.find("D: disk " + disk), std::string::npos) << table;
  EXPECT_EQ(table.find("E: disk"), std::string::npos) << table;
  EXPECT_NE(table.find("F: cdrom " + iso), std::string::npos) << table;
}

TEST_F(ImageDrivesWindowTest, ADriveWhoseImageCannotBeReadSaysWhyWhenChosen) {
  UseDiskLine(dir_ / "gone.img");
  auto f = Start();
  ASSERT_EQ(DriveEntries(*f), (std::vector<std::string>{"C:", "D:"}));
  ClickRow(f->BrowsePanel1->List(1), 1);
  // As a drive without a disk: an empty column and "No Disk", without a
  // box; the reason in the information bar.
  EXPECT_EQ(f->BrowsePanel1->List(2) ? f->BrowsePanel1->List(2)->Count() : 0, 0);
  EXPECT_EQ(f->InfoBar1->DiskPanel->Caption().toStdString(), "No Disk");
  const std::string said = f->InfoBar1->MessagePanel->Caption().toStdString();
  EXPECT_NE(said.find("Drive D: cannot be used: " + dir_ / "gone.img" + " cannot be opened"), std::string::npos)
      << said;
}

// Properties of a partition's drive: its root as its path, its file
// system, size and free space as the DOS layer has them, the image and
// partition, and the partitions without a drive named; a file's
// Properties show none of it.
TEST_F(ImageDrivesWindowTest, PropertiesOfAPartitionsDriveNameTheImageAndTheOtherPartitions) {
  const std::string disk = dir_ / "disk.img";
  hvtest::MakeMixedMbr(disk);
  UseDiskLine(disk);
  TPropertiesForm form;
  const QSize plain = form.size();
  // The drive icon as the path panel gives it, without a path: the drive
  // lies in its own root.
  TIconEntries drive;
  drive.Names = "e: ";
  drive.NumSelect = 1;
  drive.Kind = ikDrive;
  form.ShowProperties(drive, QPixmap());
  const std::string info = form.DriveInfo->text().toStdString();
  const std::int64_t size = dos::System().DiskSize(5), free = dos::System().DiskFree(5);
  const auto grouped = [](std::int64_t n) { return QLocale(QLocale::English).toString(qlonglong(n)).toStdString(); };
  EXPECT_EQ(form.FilePathName->Path(), "E:\\");
  EXPECT_NE(info.find("File system: FAT16\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Size: " + grouped(size) + " bytes"), std::string::npos) << info;
  EXPECT_NE(info.find("Free: " + grouped(free) + " bytes"), std::string::npos) << info;
  EXPECT_NE(info.find("Image file: " + disk + " (partition 5)"), std::string::npos) << info;
  EXPECT_NE(info.find("3: Linux, 3.0 MB"), std::string::npos) << info;
  EXPECT_NE(info.find("6: Linux, 7.0 MB"), std::string::npos) << info;
  EXPECT_EQ(info.find("1: "), std::string::npos) << "partition 1 is drive D:\n" << info;
  EXPECT_TRUE(form.DriveInfo->isVisibleTo(&form));
  EXPECT_GT(form.height(), plain.height());

  TIconEntries file;
  file.Path = "C:\\home\\me\\";
  file.Names = "notes.txt ";
  file.NumSelect = 1;
  file.Kind = ikFile;
  form.ShowProperties(file, QPixmap());
  EXPECT_EQ(form.FilePathName->Path(), "C:\\home\\me\\");
  EXPECT_FALSE(form.DriveInfo->isVisibleTo(&form));
  EXPECT_EQ(form.size(), plain);
}

}  // namespace

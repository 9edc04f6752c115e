// The Disk menu's windows as a user meets them: copy with its prompts and
// progress window, format with its questions, the label dialog, and disk
// images inserted and ejected. Questions are answered through the modal seam.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

#include "disk_dialogs/copy_disk_dialog.h"
#include "disk_dialogs/format_dialog.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "disk_dialogs/volume_label_dialog.h"
#include "disk/disk_slots.h"
#include "disk_fixture.h"
#include "platform/vcl/forms.h"
#include "support/modal_script.h"

namespace hvtest {
namespace {

constexpr const char* kMismatch =
    "Destination disk type does not match source.Make sure disk is properly formatted.";
// What a failure box adds about the disk it did not finish.
const std::string kCopyLeft = "\rThe destination disk was left unchanged.";
const std::string kFormatLeft = "\rThe disk was left unchanged.";

// Escape pressed in a window.
void PressEscape(QWidget& window) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
}

class DiskCommandsTest : public DiskTest {
 protected:
  std::string Copy(TDiskProgForm& form, const std::string& source, const std::string& dest) {
    form.SourceText = source;
    form.DestText = dest;
    RunCopy(form);
    return form.StatusLabel->text().toStdString();
  }
  // A source disk with a few files on it.
  std::string SourceDisk(int kb) {
    const std::string image = Image("src.img", kb, {"-n", "SOURCE"});
    TempDir::WriteTo(dir_ / "data.bin", std::string(300000, 'x') + "end");
    EXPECT_EQ(RunTool({"mcopy", "-i", image, dir_ / "data.bin", "::DATA.BIN"}), 0);
    return image;
  }
};

TEST_F(DiskCommandsTest, OneDriveCopyAsksForTheTwoDisksAndMakesAnIdenticalDisk) {
  const std::string source = SourceDisk(1440), dest = Image("dst.img", 1440);
  Drives(4, source);
  TDiskProgForm form;
  std::vector<int> reads, writes;
  ModalScript script;
  script.Answer(vcl::mrOk).Then([&](const vcl::ModalRequest&) {
    // The whole disk was read before the disks are changed.
    reads.push_back(form.SourceGauge->value());
    writes.push_back(form.TargetGauge->value());
    return InsertThenOk(0, dest)({});
  });
  EXPECT_EQ(Copy(form, "A:", "A:"), "Finished: Disk Copy Successful");
  EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert Source Disk", "Insert Destination Disk"}));
  EXPECT_EQ(reads, std::vector<int>{100});
  EXPECT_EQ(writes, std::vector<int>{0});
  EXPECT_EQ(form.TargetGauge->value(), 100);
  EXPECT_EQ(form.TargetProgLabel->text().toStdString(), "A:  Track 79");
  EXPECT_EQ(form.CancelBtn->text().toStdString(), "Close");
  EXPECT_TRUE(ReadFile(source) == ReadFile(dest));
}

TEST_F(DiskCommandsTest, OneDriveCopyInSeveralPassesChangesDisksAfterEachPass) {
  const std::string source = SourceDisk(720), dest = Image("dst.img", 720);
  DiskMemory().LargestFreeBlock = [] { return std::int64_t(30) * 2 * 9 * 512; };
  Drives(3, source);
  TDiskProgForm form;
  ModalScript script;
  script.Answer(vcl::mrOk);
  for (int pass = 0; pass < 2; ++pass) script.Then(InsertThenOk(0, dest)).Then(InsertThenOk(0, source));
  script.Then(InsertThenOk(0, dest));
  EXPECT_EQ(Copy(form, "A:", "A:"), "Finished: Disk Copy Successful");
  EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert Source Disk", "Insert Destination Disk",
                                                      "Insert Source Disk", "Insert Destination Disk",
                                                      "Insert Source Disk", "Insert Destination Disk"}));
  EXPECT_TRUE(ReadFile(source) == ReadFile(dest));
}

TEST_F(DiskCommandsTest, TwoDriveCopyAsksOnceAndChecksTheDestinationFirst) {
  const std::string source = SourceDisk(1440), dest = Image("dst.img", 1440);
  Drives(4, source, 4, dest);
  TDiskProgForm form;
  ModalScript script;
  script.Answer(vcl::mrOk);
  EXPECT_EQ(Copy(form, "A:", "B:"), "Finished: Disk Copy Successful");
  EXPECT_EQ(script.Texts(), std::vector<std::string>{"Insert Source and Destination Disks"});
  EXPECT_TRUE(ReadFile(source) == ReadFile(dest));
  EXPECT_EQ(FsckFindings(dest), std::vector<std::string>{});
  // A 1.44 MB disk onto a 720 KB one: refused before anything is read or written.
  const std::string small = Image("small.img", 720);
  Drives(4, source, 4, small);
  const std::string before = ReadFile(small);
  ModalScript refused;
  refused.AnswerAllWith(vcl::mrOk);
  EXPECT_EQ(Copy(form, "A:", "B:"), "Finished: Disk Copy Unsuccessful");
  EXPECT_EQ(refused.Texts(), (std::vector<std::string>{"Insert Source and Destination Disks", kMismatch}));
  EXPECT_EQ(form.SourceGauge->value(), 0);
  EXPECT_TRUE(ReadFile(small) == before);
  // A 720 KB disk onto one formatted as 1.44 MB is accepted.
  const std::string large = Image("large.img", 1440);
  Drives(4, Image("s720.img", 720), 4, large);
  ModalScript accepted;
  accepted.Answer(vcl::mrOk);
  EXPECT_EQ(Copy(form, "A:", "B:"), "Finished: Disk Copy Successful");
}

TEST_F(DiskCommandsTest, ANewBlankImageTakesTheCopy) {
  const std::string source = SourceDisk(1440);
  TDiskProgForm form;
  {
    // One drive: a new image name at the destination prompt.
    Drives(4, source);
    ModalScript script;
    script.Answer(vcl::mrOk).Then(InsertThenOk(0, dir_ / "new.img"));
    EXPECT_EQ(Copy(form, "A:", "A:"), "Finished: Disk Copy Successful");
    EXPECT_TRUE(ReadFile(source) == ReadFile(dir_ / "new.img"));
  }
  {
    // Two drives, a blank image in B:.
    Drives(4, source, 4, Blank("blank.img", 1474560));
    ModalScript script;
    script.Answer(vcl::mrOk);
    EXPECT_EQ(Copy(form, "A:", "B:"), "Finished: Disk Copy Successful");
    EXPECT_TRUE(ReadFile(source) == ReadFile(dir_ / "blank.img"));
  }
  {
    // A blank image of another size, or one with anything on it, is no blank disk of the format.
    std::string notBlank(1474560, '\0');
    notBlank[5000] = 1;
    TempDir::WriteTo(dir_ / "used.img", notBlank);
    for (const std::string& dest : {Blank("small.img", 737280), dir_ / "used.img"}) {
      Drives(4, source, 4, dest);
      const std::string before = ReadFile(dest);
      ModalScript script;
      script.AnswerAllWith(vcl::mrOk);
      EXPECT_EQ(Copy(form, "A:", "B:"), "Finished: Disk Copy Unsuccessful");
      EXPECT_TRUE(ReadFile(dest) == before);
    }
  }
}

TEST_F(DiskCommandsTest, ACancelledOneDriveCopyLeavesTheDestinationAsItWas) {
  const std::string source = SourceDisk(1440), dest = Image("dst.img", 1440, {"-n", "KEEPME"});
  const std::string before = ReadFile(dest);
  struct stat st {};
  ::stat(dest.c_str(), &st);
  const auto mtime = st.st_mtim;
  Drives(4, source);
  TDiskProgForm form;
  {
    // Cancel at the destination prompt.
    ModalScript script;
    script.Answer(vcl::mrOk).Answer(vcl::mrCancel);
    EXPECT_EQ(Copy(form, "A:", "A:"), "Finished: Disk Copy Unsuccessful");
  }
  {
    // The progress window's Cancel while reading: the current track is
    // still read, nothing is asked or written afterwards.
    ModalScript script;
    script.Then([&](const vcl::ModalRequest&) {
      QTimer::singleShot(0, form.CancelBtn, &QPushButton::click);
      return int(vcl::mrOk);
    });
    EXPECT_EQ(Copy(form, "A:", "A:"), "Finished: Disk Copy Unsuccessful");
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Insert Source Disk"});
    EXPECT_TRUE(form.isHidden() || form.CancelBtn->text() == "Close");
  }
  EXPECT_TRUE(ReadFile(dest) == before);
  ::stat(dest.c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
}

TEST_F(DiskCommandsTest, AnUnreadableSourceIsReportedAndRetried) {
  Drives(4, "");
  TDiskProgForm form;
  ModalScript script;
  script.Answer(vcl::mrOk).Answer(vcl::mrRetry).Answer(vcl::mrCancel).Answer(vcl::mrOk);
  EXPECT_EQ(Copy(form, "A:", "A:"), "Finished: Disk Copy Unsuccessful");
  const std::string unreadable = "Could not read source disk.  Make sure disk is in drive and is not damaged.";
  EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert Source Disk", unreadable, unreadable,
                                                      "Unknown Source Disk Type"}));
}

TEST_F(DiskCommandsTest, FillCapacitiesOffersWhatTheDriveFormats) {
  struct Case {
    int driveType;
    std::vector<std::string> sizes;
  };
  TFormatForm form;
  for (const Case& c : std::vector<Case>{{4, {"720 K", "1.44 M"}}, {3, {"720 K"}}, {2, {"360 K", "1.2 M"}},
                                         {1, {"360 K"}}, {6, {"None"}}, {0, {"None"}}}) {
    Drives(c.driveType, "");
    form.FillCapacities(0);
    std::vector<std::string> offered;
    for (int i = 0; i < form.SizeCombo->count(); ++i) offered.push_back(form.SizeCombo->itemText(i).toStdString());
    EXPECT_EQ(offered, c.sizes) << "drive type " << c.driveType;
    EXPECT_EQ(form.SizeCombo->currentIndex(), form.SizeCombo->count() - 1);
  }
}

TEST_F(DiskCommandsTest, FormatDialogFormatsAndOffersAnother) {
  const std::string image = Blank("new.img", 1474560), second = dir_ / "second.img";
  Drives(4, image);
  TFormatForm dialog;
  FormatProgForm = new TFormatProgForm;  // as the main window makes it
  ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
          EXPECT_EQ(r.name, "FormatForm");
          dialog.VolumeEdit->setText("HOLMVALEDISK");  // 12 characters: cut to 11
          dialog.OKBtn->click();
          return int(vcl::mrOk);
        })
      .Answer(vcl::mrOk)                 // All data on disk in Drive A: will be overwritten.
      .Answer(vcl::mrOk)                 // Insert disk to be formatted into Drive A:
      .Answer(vcl::mrYes)                // Format another?
      .Then(InsertThenOk(0, second))     // the next disk: a new image
      .Answer(vcl::mrNo);
  vcl::ShowModal(dialog);
  const std::string done = "Format successful.\r1,423 K Bytes available on disk.\r\rFormat another?\r";
  EXPECT_EQ(script.Texts(), (std::vector<std::string>{"", "All data on disk in Drive A: will be overwritten.\rContinue?",
                                                      "Insert disk to be formatted into Drive A:", done,
                                                      "Insert disk to be formatted into Drive A:", done}));
  ASSERT_TRUE(FormatProgForm);
  EXPECT_EQ(FormatProgForm->StatusLabel->text().toStdString(), "Finished: Format Successful");
  EXPECT_EQ(FormatProgForm->CancelBtn->text().toStdString(), "Close");
  EXPECT_EQ(dialog.VolumeEdit->text().toStdString(), "HOLMVALEDIS");
  for (const std::string& disk : {image, second}) {
    EXPECT_EQ(ReadFile(disk).substr(512 * 19, 11), "HOLMVALEDIS");
    EXPECT_EQ(FsckFindings(disk), std::vector<std::string>{});
  }
  delete FormatProgForm;
}

TEST_F(DiskCommandsTest, FormatStopsOnCancelAndReportsFailures) {
  Drives(4, Blank("new.img", 1474560));
  TFormatProgForm form;
  form.DriveText = "Drive A:";
  form.SizeText = "1.44 M";
  {
    ModalScript script;
    script.Then([&](const vcl::ModalRequest&) {
      QTimer::singleShot(0, form.CancelBtn, &QPushButton::click);
      return int(vcl::mrOk);
    });
    script.Answer(vcl::mrOk);
    RunFormat(form);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert disk to be formatted into Drive A:",
                                                        "Formatting has been cancelled!!" + kFormatLeft}));
    EXPECT_EQ(form.StatusLabel->text().toStdString(), "Finished: Format Unsuccessful");
  }
  {
    // A bad first data sector: the error box, then the unsuccessful end.
    bios::Unit(0).AddBadSector(33, bios::kFaultVerify);
    ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    RunFormat(form);
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert disk to be formatted into Drive A:",
                                                        "Unable to properly format disk.\n\rBe sure to select the "
                                                        "correct disk size." +
                                                            kFormatLeft}));
    EXPECT_EQ(form.StatusLabel->text().toStdString(), "Finished: Format Unsuccessful");
  }
  {
    // No capacity ("None"): nothing is asked or formatted.
    form.SizeText = "None";
    ModalScript script;
    RunFormat(form);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(form.StatusLabel->text().toStdString(), "Finished: Format Unsuccessful");
  }
}

TEST_F(DiskCommandsTest, EscapeInAProgressWindowActsAsItsButton) {
  Drives(4, Blank("new.img", 1474560));
  TFormatProgForm form;
  form.DriveText = "Drive A:";
  form.SizeText = "1.44 M";
  form.show();
  ModalScript script;
  script.Then([&](const vcl::ModalRequest&) {
    QTimer::singleShot(0, &form, [&] { PressEscape(form); });
    return int(vcl::mrOk);
  });
  script.Answer(vcl::mrOk);
  RunFormat(form);
  // While formatting, Escape stops the format rather than hiding the window.
  EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert disk to be formatted into Drive A:",
                                                      "Formatting has been cancelled!!" + kFormatLeft}));
  // Once it has ended, Escape closes the window, as Close does.
  form.show();
  PressEscape(form);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(DiskCommandsTest, LabelDialogShowsReplacesAndRemovesTheLabel) {
  const std::string image = Image("l.img", 1440, {"-n", "DATADISK001"});
  Drives(4, image);
  TVolumeLabelForm dialog;
  const auto labelOf = [&] {
    std::string out;
    RunTool({"mlabel", "-i", image, "-s", "::"}, &out);
    return out;
  };
  struct Step {
    std::string typed, shown, stored;
  };
  // 11 characters shown without the dot; a longer label keeps its first 11;
  // an empty one leaves the disk without a label.
  for (const Step& s : std::vector<Step>{{"NEW LABEL", "DATADISK001", " Volume label is NEW LABEL"},
                                         {"ABCDEFGHIJKLMNOP", "NEW LABEL", " Volume label is ABCDEFGHIJK"},
                                         {"", "ABCDEFGHIJK", " Volume has no label"}}) {
    ModalScript script;
    script.Then([&](const vcl::ModalRequest&) {
      EXPECT_EQ(dialog.VolumeEdit->text().toStdString(), s.shown);
      dialog.VolumeEdit->setText(QString::fromStdString(s.typed));
      dialog.OKBtn->click();
      return int(vcl::mrOk);
    });
    vcl::ShowModal(dialog);
    EXPECT_NE(labelOf().find(s.stored), std::string::npos) << labelOf();
    EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
  }
  EXPECT_EQ(dialog.LabelPath, "A:\\*.*");
  // A drive without a disk.
  ModalScript script;
  script.AnswerAllWith(vcl::mrOk);
  dialog.DriveCombo->setCurrentIndex(1);
  dialog.DriveComboChange();
  EXPECT_EQ(script.Texts(),
            std::vector<std::string>{"Make sure that the disk is in Drive B:\rand is properly formatted."});
  EXPECT_TRUE(dialog.VolumeEdit->text().isEmpty());
}

TEST_F(DiskCommandsTest, LabelsOnOurOwnFormat) {
  const std::string image = Blank("f.img", 737280);
  Drives(3, image);
  ASSERT_EQ(FormatFloppy(0, 3, false, 0, "", [](std::uint8_t, std::uint8_t, std::uint8_t) { return false; }), 0);
  const std::unique_ptr<TDisk> disk = DetectDisk(0);
  ASSERT_TRUE(disk);
  EXPECT_EQ(ReadVolumeLabel(0), "");
  EXPECT_TRUE(disk->WriteVolumeLabel("Work 2024"));
  EXPECT_EQ(ReadVolumeLabel(0), "Work 2024");
  // A label DOS refuses leaves the old one on the disk.
  EXPECT_FALSE(disk->WriteVolumeLabel("bad*name"));
  EXPECT_EQ(ReadVolumeLabel(0), "Work 2024");
  EXPECT_TRUE(disk->WriteVolumeLabel(""));
  EXPECT_EQ(ReadVolumeLabel(0), "");
  EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
}

TEST_F(DiskCommandsTest, InsertAndEjectKeepTheDriveTable) {
  Drives(4, "");
  const std::string fresh = dir_ / "fresh.img";
  int changed = -1;
  DiskChanged = [&](int drive) { changed = drive; };
  TDiskSlotForm insert(nullptr, TDiskSlotForm::Insert);
  ModalScript script;
  script.Then([&](const vcl::ModalRequest&) {
    insert.ImageEdit->setText(QString::fromStdString(fresh));
    insert.OKBtn->click();
    return int(vcl::mrOk);
  });
  insert.ShowDrives(1);
  EXPECT_EQ(vcl::ShowModal(insert), vcl::mrOk);
  EXPECT_EQ(changed, 1);
  // A new name becomes a blank disk of the drive's own capacity.
  EXPECT_EQ(ReadFile(fresh), std::string(1474560, '\0'));
  EXPECT_EQ(InsertedImage(1), fresh);
  const std::string table = ReadFile(dos::PlatformConfigDir() + "/drives.conf");
  EXPECT_NE(table.find("B: floppy 4 " + fresh), std::string::npos) << table;
  // Names the table cannot hold, the image of the other drive, a directory.
  EXPECT_NE(InsertDiskImage(0, dir_ / "two\nlines.img"), "");
  EXPECT_NE(InsertDiskImage(0, fresh), "");
  EXPECT_NE(InsertDiskImage(0, dir_.Path()), "");
  // A file that is no disk image is refused, so no format can overwrite it.
  const std::string text = dir_.WriteFile("notes.txt", "not a disk");
  EXPECT_NE(InsertDiskImage(0, text), "");
  EXPECT_EQ(ReadFile(text), "not a disk");
  EXPECT_EQ(InsertedImage(0), "");
  EjectDisk(1);
  EXPECT_EQ(InsertedImage(1), "");
  EXPECT_FALSE(bios::Unit(1).HasDisk());
  EXPECT_EQ(ReadFile(dos::PlatformConfigDir() + "/drives.conf").find(fresh), std::string::npos);
  EXPECT_EQ(ReadFile(fresh).size(), 1474560u);  // ejecting keeps the image file
  DiskChanged = nullptr;
}

}  // namespace
}  // namespace hvtest

namespace hvtest {
namespace {

TEST_F(DiskCommandsTest, ReadAndWriteErrorsAreRetriedOrEndTheCopy) {
  const std::string source = SourceDisk(1440), dest = Image("dst.img", 1440);
  Drives(4, source, 4, dest);
  bios::Unit(0).AddBadSector(100, bios::kFaultRead);
  T1440kDisk disk(0);
  {
    // Retry once the sector reads again: the copy is whole.
    ModalScript script;
    script.Answer(vcl::mrRetry).Then([](const vcl::ModalRequest&) {
      bios::Unit(0).ClearFaults();
      return int(vcl::mrRetry);
    });
    EXPECT_TRUE(disk.CopyTo(1, nullptr, nullptr));
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Error on disk read" + kCopyLeft, "Error on disk read" + kCopyLeft}));
    EXPECT_EQ(script.Asked()[0].buttons, vcl::mbRetryCancel);
    EXPECT_TRUE(ReadFile(source) == ReadFile(dest));
  }
  {
    // Cancel at a write error ends the copy unsuccessful.
    bios::Unit(1).AddBadSector(2000, bios::kFaultWrite);
    ModalScript script;
    script.Answer(vcl::mrCancel);
    EXPECT_FALSE(disk.CopyTo(1, nullptr, nullptr));
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Error on disk write" + kCopyLeft});
  }
}

}  // namespace
}  // namespace hvtest

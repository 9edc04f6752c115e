// Delete on host drives moves to the desktop's trash (the freedesktop
// trash of the test's private XDG_DATA_HOME); Shift+Delete, the option
// turned off and floppy drives delete for good; each confirmation says which.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "disk/disk_slots.h"
#include "fileops/confirm_options_dialog.h"
#include "fileops/yes_to_all_dialog.h"
#include "main_window_fixture.h"
#include "platform/fat/image_tools.h"
#include "settings/trash_option.h"
#include "support/modal_script.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// These tests drive the Delete commands of a real main window and compare three things: the
// question asked, the files left on the host or the floppy image, and what arrived in the trash.
// On the C: drive the path runs through DeleteWith, which opens the window at an entry, answers
// the question by script and returns its text. The trash directory and the option outlive a single
// test, so the fixture empties the one before a test and turns the other back on after it. The
// last test leaves deletion aside and follows the option through its text form, the dialog and the
// settings file.
std::string Contents(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DeleteToTrashTest : public MainWindowTest {
 protected:
  // Each test starts with an empty trash, whatever other tests sent there.
  void SetUp() override {
    MainWindowTest::SetUp();
    fs::remove_all(Trash());
  }
  void TearDown() override {
    // Two tests end with the option off. Resetting it here also covers a test that returned early.
    SetMoveDeletedToTrash(true);
    MainWindowTest::TearDown();
  }
  // The window's C: is the directory root under dir_, so C:\home\me\notes.txt is
  // root/home/me/notes.txt on the host.
  fs::path Me() { return dir_ / "root/home/me"; }
  static fs::path Trash() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash"; }
  // Deletes `entry` of C:\home\me with `action`, answering Yes; returns the question.
  std::string DeleteWith(const std::string& entry, QAction* TForm1::*action) {
    // The script must exist before the action is triggered, because trigger() returns after the
    // question has been answered. The handler reads the label while the dialog is up, which is how
    // asked is filled by then.
    auto f = StartAt(entry);
    std::string asked;
    hvtest::ModalScript script;
    script.Then([&](const vcl::ModalRequest&) {
      asked = YesToAllDialog->FileName->text().toStdString();
      return int(vcl::mrYes);
    });
    ((*f).*action)->trigger();
    EXPECT_EQ(script.Pending(), 0u);
    return asked;
  }
};

TEST_F(DeleteToTrashTest, DeleteMovesAFileToTheTrashWhereTheDesktopCanRestoreIt) {
  const std::string asked = DeleteWith("notes.txt", &TForm1::Delete1);
  EXPECT_EQ(asked, "C:\\home\\me\\notes.txt?\nIt is moved to the Trash.");
  EXPECT_FALSE(fs::exists(Me() / "notes.txt"));
  // The plain name can be expected because SetUp emptied the trash; an earlier notes.txt there
  // would force another name.
  ASSERT_TRUE(fs::exists(Trash() / "files/notes.txt"));
  EXPECT_EQ(Contents(Trash() / "files/notes.txt"), "n");
  const std::string info = Contents(Trash() / "info/notes.txt.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
  EXPECT_NE(info.find("Path=" + (Me() / "notes.txt").string()), std::string::npos) << info;
  // The desktop's own tool puts it back, where its trash backend (gvfs) runs.
  if (hvtest::RunProgram({"gio", "trash", "--list"}).exitCode != 0) {
    GTEST_LOG_(INFO) << "gio trash --restore not tried: no trash backend";
    return;
  }
  ASSERT_EQ(hvtest::RunProgram({"gio", "trash", "--restore", "trash:///notes.txt"}).exitCode, 0);
  EXPECT_EQ(Contents(Me() / "notes.txt"), "n");
}

TEST_F(DeleteToTrashTest, ADirectoryGoesToTheTrashWithItsTree) {
  dir_.WriteFile("root/home/me/projects/plan.txt", "p");
  const std::string asked = DeleteWith("[projects]", &TForm1::Delete1);
  EXPECT_EQ(asked, "C:\\home\\me\\projects?\n(Including All Sub-Directories)\nIt is moved to the Trash.");
  EXPECT_FALSE(fs::exists(Me() / "projects"));
  // Contents gives an empty string for a file it can't open, so this checks both that the file
  // arrived and what it holds.
  EXPECT_EQ(Contents(Trash() / "files/projects/plan.txt"), "p");
}

TEST_F(DeleteToTrashTest, ShiftDeleteAndTheOptionTurnedOffDeleteForGood) {
  struct Case {
    // A member pointer, because DeleteWith creates a new window for each case and the action
    // belongs to that window.
    QAction* TForm1::*action;
    bool trashOption;
    std::string sentence;
  };
  // Each case has one cause: the first leaves the option on and uses Shift+Delete, the second uses
  // plain Delete with the option off.
  const Case cases[] = {
      {&TForm1::DeleteForGood1, true, "Shift+Delete: it is deleted for good."},
      {&TForm1::Delete1, false, "It is deleted for good."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    // SetUp ran once for both cases, so the second needs its own empty trash and a new notes.txt
    // in place of the deleted one.
    fs::remove_all(Trash());
    dir_.WriteFile("root/home/me/notes.txt", "n");
    SetMoveDeletedToTrash(c.trashOption);
    EXPECT_EQ(DeleteWith("notes.txt", c.action), "C:\\home\\me\\notes.txt?\n" + c.sentence);
    EXPECT_FALSE(fs::exists(Me() / "notes.txt"));
    EXPECT_FALSE(fs::exists(Trash() / "files/notes.txt"));
  }
}

TEST_F(DeleteToTrashTest, AFileOnAFloppyIsRemovedFromTheImage) {
  const std::string image = UseFloppyDriveA();
  // A failure recorded inside a helper doesn't end the test, so it is stopped here before the
  // image is used.
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(hvtest::RunTool({"mcopy", "-i", image, Me() / "notes.txt", "::NOTES.TXT"}), 0);
  ASSERT_EQ(InsertDiskImage(0, image), "");
  // DeleteWith browses C:, so the steps are written out here. With the floppy drive in use, row 0
  // of list 1 is A: and its root directory shows in list 2.
  auto f = Start();
  ClickRow(f->BrowsePanel1->List(1), 0);
  ClickEntry(*f, 2, "notes.txt");
  std::string asked;
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest&) {
    asked = YesToAllDialog->FileName->text().toStdString();
    return int(vcl::mrYes);
  });
  f->Delete1->trigger();
  EXPECT_EQ(asked, "A:\\notes.txt?\nThis drive has no Trash: it is deleted for good.");
  std::string listing;
  // The image is read by an outside tool while the disk is still inserted, so the deletion must
  // have reached it without waiting for the eject.
  hvtest::RunTool({"mdir", "-i", image, "-b", "::/"}, &listing);
  EXPECT_EQ(listing.find("NOTES"), std::string::npos) << listing;
  EXPECT_EQ(hvtest::Fsck(image), 0);
  EjectDisk(0);
}

// The option is kept outside the settings file's records, and the
// Confirmation Options dialog shows and sets it.
TEST_F(DeleteToTrashTest, TheOptionIsAKeyOfItsOwnKeptBesideOtherSettings) {
  EXPECT_TRUE(TrashOptionIn(""));
  EXPECT_TRUE(TrashOptionIn("windows-version = 3.95\n"));
  EXPECT_FALSE(TrashOptionIn("move-deleted-to-trash = no\n"));
  // The key's line is changed where it stands: yes becomes no, the other line is kept and no
  // second line is added.
  EXPECT_EQ(WithTrashOption("windows-version = 3.95\nmove-deleted-to-trash = yes\n", false),
            "windows-version = 3.95\nmove-deleted-to-trash = no\n");

  auto f = Start();
  TConfirmOptsForm dlg;
  // The dialog isn't run modally, so the test calls its handlers itself: FormShow loads the check
  // box from the option and OKBtnClick stores it.
  dlg.FormShow();
  EXPECT_EQ(dlg.TrashCheck->text().toStdString(), "&Move deleted files to the Trash");
  EXPECT_TRUE(dlg.TrashCheck->isChecked()) << "on by default";
  dlg.TrashCheck->setChecked(false);
  dlg.OKBtnClick();
  EXPECT_FALSE(MoveDeletedToTrash());
  EXPECT_FALSE(TrashOptionIn(Contents(dos::PlatformConfigDir() + "/platform.conf")));
  dlg.FormShow();
  EXPECT_FALSE(dlg.TrashCheck->isChecked());
}

}  // namespace

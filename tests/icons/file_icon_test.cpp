/*
 * Drives TFileIcon2 widgets against a DOS drive table laid over temp directories and a floppy
 * image, and checks pictures, labels, mouse handling, renames, saving, opening and cloning. A test
 * fills icons through SetContents and calls their handlers directly instead of sending input
 * events. It then looks at the icon's own state and, where files are touched, at the host tree or
 * the DOS layer. Messages, drags and launches go to a ModalScript, which supplies the answers and
 * records what was asked. The fixture is built anew for each test, so files renamed or deleted in
 * one do not affect the next.
 */
#include "icons/file_icon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <memory>
#include <QLineEdit>
#include <QPainter>

#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/fat/image_tools.h"
#include "platform/vcl/application.h"
#include "settings/ini_file.h"
#include "support/modal_script.h"
#include "support/picture_table.h"
#include "support/temp_dir.h"

namespace {

// C: on a temp tree with C:\dos holding a document, a program and a
// directory; D: a CD-ROM; A: a floppy image with README.TXT.
class FileIconTest : public ::testing::Test {
 protected:
  // MakeTable runs in the initializer list, before the body. The body then installs the pictures
  // and names the main form, so both are in place before a test creates its first icon.
  FileIconTest() : sys_(MakeTable()) {
    hvtest::InstallPictureTable();
    window_.resize(640, 480);
    vcl::Application::SetMainForm(&window_);
  }
  // A destructor body runs before the members are destroyed, so the application drops its pointer
  // while window_ still exists.
  ~FileIconTest() override { vcl::Application::SetMainForm(nullptr); }

  // Fills the temp trees first, then describes them as drives. The image has to be made before
  // mcopy can write into it, and its path is kept in image_ because drive A: is backed by that
  // file and not by a directory.
  dos::DriveTable MakeTable() {
    c_.WriteFile("dos/notes.zzq", "text");
    c_.WriteFile("dos/tool.exe", "MZ");
    c_.WriteFile("dos/a.txt", "a");
    c_.WriteFile("dos/b.txt", "b");
    c_.WriteFile("dos/Two Words.TXT", "w");
    c_.MakeDir("dos/sub");
    cd_.MakeDir("music");
    image_ = c_ / "floppy.img";
    hvtest::MakeImage(image_, 1440);
    const std::string readme = c_.WriteFile("README.TXT", "readme");
    hvtest::RunTool({"mcopy", "-i", image_, readme, "::/README.TXT"});
    // The same host file goes in under a second name, which gives the rename tests a target on A:
    // that is already taken.
    hvtest::RunTool({"mcopy", "-i", image_, readme, "::/OTHER.TXT"});
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'D', dos::DriveKind::CDROM, cd_.Path(), 0, "", false});
    t.Add({'A', dos::DriveKind::Floppy, "", 4, image_, false});
    return t;
  }

  // Plays a rename through the label: focus, double click, typing, focus lost.
  void Rename(TFileIcon2& icon, const std::string& typed) {
    icon.RememberName();
    icon.BeginRename();
    // Replaces the whole text of the edit, as if the old name had been typed over. Nothing takes
    // effect until EndRename, which does the work of the lost focus.
    icon.GetNameEdit()->setText(QString::fromStdString(typed));
    icon.EndRename();
  }

  // The order of these members matters. They are constructed from top to bottom, and MakeTable,
  // called while sys_ is initialized, uses c_, cd_ and image_. Destruction runs the other way, so
  // the window and the DOS system go before the directories they rely on.
  hvtest::TempDir c_, cd_;
  std::string image_;
  dos::ScopedDosSystem sys_;
  QWidget window_;
};

TEST_F(FileIconTest, PicturesFollowKindExistenceAndDrive) {
  hvtest::ModalScript noQuestions;
  // The icons are locals with window_ as parent. They are destroyed at the end of the test, before
  // the fixture's window, and a Qt child leaves its parent when destroyed, so nothing is deleted
  // twice.
  TFileIcon2 doc(&window_), program(&window_), dir(&window_), cd(&window_), drive(&window_), floppy(&window_),
      gone(&window_), multi(&window_);
  // In the name list an entry is followed by a space and a directory stands in brackets. The
  // number after the list is the count of entries.
  doc.SetContents("C:\\dos\\", "notes.zzq ", 1, ikFile, "");
  program.SetContents("C:\\dos\\", "tool.exe ", 1, ikFile, "");
  dir.SetContents("C:\\dos\\", "[sub] ", 1, ikDirectory, "");
  cd.SetContents("D:\\", "[music] ", 1, ikDirectory, "");
  drive.SetContents("", "C:", 1, ikDrive, "");
  // The fixture's table holds C:, D: and A:, so B: is a drive letter with nothing behind it.
  floppy.SetContents("", "B:", 1, ikDrive, "");
  gone.SetContents("C:\\dos\\", "missing.txt ", 1, ikFile, "");
  multi.SetContents("C:\\dos\\", "a.txt b.txt [sub] ", 3, ikMultiple, "");
  EXPECT_TRUE(hvtest::Shows(doc, TFileIcon2::piUnknown)) << "a document without a program";
  // tool.exe consists of the two bytes "MZ", so there is no icon in it to extract and the stock
  // program picture is expected.
  EXPECT_TRUE(hvtest::Shows(program, TFileIcon2::piExe)) << "a program without an icon of its own";
  EXPECT_TRUE(hvtest::Shows(dir, TFileIcon2::piDirectory));
  EXPECT_EQ(dir.DriveType, 1);
  EXPECT_EQ(cd.DriveType, 2) << "a directory on a CD-ROM";
  EXPECT_TRUE(hvtest::Shows(drive, TFileIcon2::piDrive));
  EXPECT_TRUE(hvtest::Shows(floppy, TFileIcon2::piGhost)) << "a drive that is not there";
  EXPECT_TRUE(hvtest::Shows(gone, TFileIcon2::piGhost));
  EXPECT_EQ(gone.PictureKind, TFileIcon2::piGhost);
  EXPECT_TRUE(hvtest::Shows(multi, TFileIcon2::piMultiple));
  // Drive 0 means the current drive. The file icons here all use C:\dos, so the check does not
  // tell which of them set it.
  EXPECT_EQ(sys_->GetDir(0), "C:\\dos") << "a file icon makes its directory current";
}

// Deleting the file behind the icon makes a rebuild visible: a rebuilt icon would find no file and
// turn into the ghost. As long as the old picture stays, SetContents has not looked at the disk
// again.
TEST_F(FileIconTest, RebuildsOnlyWhenSomethingChangedOrItShowsTheGhost) {
  TFileIcon2 icon(&window_);
  icon.SetContents("C:\\dos\\", "a.txt ", 1, ikFile, "");
  ASSERT_FALSE(hvtest::Shows(icon, TFileIcon2::piGhost));
  ::unlink((c_ / "dos/a.txt").c_str());
  icon.SetContents("c:\\DOS\\", "a.txt ", 1, ikFile, "");
  EXPECT_FALSE(hvtest::Shows(icon, TFileIcon2::piGhost)) << "same names, path in other case, same kind: not rebuilt";
  icon.SetContents("C:\\dos\\", "a.txt ", 1, ikFile, "x");
  EXPECT_FALSE(hvtest::Shows(icon, TFileIcon2::piGhost)) << "a caption alone does not rebuild";
  icon.SetContents("C:\\dos\\sub\\", "a.txt ", 1, ikFile, "");
  EXPECT_TRUE(hvtest::Shows(icon, TFileIcon2::piGhost)) << "another path: rebuilt, and no such file there";
  c_.WriteFile("dos/sub/a.txt", "here");
  // The arguments equal those of the previous call, so it is the ghost shown now, not a change,
  // that makes the icon look again and find the new file.
  icon.SetContents("C:\\dos\\sub\\", "a.txt ", 1, ikFile, "");
  EXPECT_FALSE(hvtest::Shows(icon, TFileIcon2::piGhost)) << "a ghost is always rebuilt";
}

TEST_F(FileIconTest, ALongNameIsElidedInsideTheIconAndWholeInTheTooltipAndTheRename) {
  hvtest::ModalScript noQuestions;
  const std::string name = "minutes of the annual general meeting.txt";
  c_.WriteFile("dos/" + name, "m");
  TFileIcon2 icon(&window_), clone(&window_), fits(&window_);
  // NameToEntry escapes the blanks inside the name. Unescaped, they would read as the ends of
  // separate entries in the list.
  icon.SetContents("C:\\dos\\", dos::NameToEntry(name, false) + " ", 1, ikFile, "");
  fits.SetContents("C:\\dos\\", "a.txt ", 1, ikFile, "");
  const QLineEdit* edit = icon.GetNameEdit();
  // 0x2026 is the single ellipsis character, not three dots.
  EXPECT_TRUE(icon.ShownLabel().endsWith(QChar(0x2026))) << icon.ShownLabel().toStdString();
  EXPECT_GE(edit->x(), 0);
  // QRect::right() is the last column inside the rectangle, x + width - 1, so in an icon 100
  // pixels wide it may be 99 at most.
  EXPECT_LE(edit->geometry().right(), icon.width() - 1) << "the label keeps inside the icon's 100 pixels";
  EXPECT_EQ(icon.toolTip().toStdString(), name + " ");
  EXPECT_EQ(icon.LabelText(), name + " ") << "the label's text is the whole name";
  EXPECT_EQ(fits.ShownLabel().toStdString(), "a.txt ");
  EXPECT_TRUE(fits.toolTip().isEmpty());
  // The test owns the clone. unique_ptr deletes it before window_ is destroyed, which also takes
  // it off the window's list of children.
  std::unique_ptr<TFileIcon2> copy(TFileIcon2::CloneIcon(&window_, icon));
  EXPECT_EQ(copy->LabelText(), name + " ");
  EXPECT_TRUE(copy->ShownLabel().endsWith(QChar(0x2026)));
  EXPECT_EQ(copy->GetNameEdit()->toolTip().toStdString(), name + " ") << "shelf labels, disabled, still tell";

  // Renaming edits the whole name, not its shortened form.
  icon.RememberName();
  icon.BeginRename();
  EXPECT_EQ(edit->text().toStdString(), name + " ");
  icon.GetNameEdit()->setText(QString::fromStdString("minutes of the annual general meeting 2026.txt"));
  icon.EndRename();
  // Finding the old content "m" under the new name shows that the file was moved and not created
  // afresh.
  EXPECT_EQ(hvtest::ReadFile(c_ / "dos/minutes of the annual general meeting 2026.txt"), "m");
  EXPECT_TRUE(icon.ShownLabel().endsWith(QChar(0x2026)));
  EXPECT_TRUE(noQuestions.Asked().empty());
}

TEST_F(FileIconTest, LabelsAndPopUpTexts) {
  TFileIcon2 multi(&window_), file(&window_), dir(&window_), captioned(&window_);
  multi.SetContents("c:\\dos\\", "a.txt b.txt [sub] ", 3, ikMultiple, "");
  file.SetContents("C:\\dos\\", "Two%20Words.TXT ", 1, ikFile, "");
  dir.SetContents("C:\\dos\\", "[sub] ", 1, ikDirectory, "");
  captioned.SetContents("", "", 0, ikHome, "Home ");
  // The label for several entries begins with a space, and the number comes from the count passed
  // to SetContents.
  EXPECT_EQ(multi.LabelText(), " 3 Items");
  EXPECT_EQ(file.LabelText(), "Two Words.TXT ") << "names are shown, not their escaped entries";
  // A directory loses its brackets and the closing space, while a file's label above keeps that
  // space.
  EXPECT_EQ(dir.LabelText(), "sub");
  EXPECT_EQ(captioned.LabelText(), "Home ");
  window_.show();
  multi.show();
  multi.IconMouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
  EXPECT_TRUE(multi.NamePopUp->isVisible());
  EXPECT_EQ(multi.NamePopUp->PopUpLabel->text().toStdString(), "C:\\dos\\ (3 Items)");
  multi.IconMouseMove(Qt::RightButton, Qt::NoModifier, 10, 10);
  EXPECT_TRUE(multi.NamePopUp->isVisible()) << "the pop-up stays while the pointer rests";
  // One pixel of movement closes the pop-up; the move before it repeated the position of the press
  // and left it open.
  multi.IconMouseMove(Qt::RightButton, Qt::NoModifier, 11, 10);
  EXPECT_FALSE(multi.NamePopUp->isVisible());
  file.IconMouseDown(Qt::RightButton, Qt::NoModifier, 1, 1);
  EXPECT_EQ(file.NamePopUp->PopUpLabel->text().toStdString(), "C:\\dos\\Two Words.TXT");
  file.IconMouseUp(Qt::RightButton, Qt::NoModifier, 1, 1);
  EXPECT_FALSE(file.NamePopUp->isVisible());
}

// The distance is measured from the press at (20, 20), separately on each axis. Moves to (25, 20)
// and (20, 15) are 5 pixels away and do nothing; (26, 20) is 6 away and starts the drag.
TEST_F(FileIconTest, ADragStartsBeyondFivePixelsWithTheLeftButton) {
  TFileIcon2 icon(&window_);
  icon.SetContents("C:\\dos\\", "a.txt b.txt ", 2, ikMultiple, "");
  hvtest::ModalScript script;
  std::vector<std::string> offered;
  // The handler runs inside the IconMouseMove that starts the drag, and its return value tells the
  // icon how the drag ended.
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Drag);
    EXPECT_EQ(r.widget, &icon);
    return int(vcl::DragEnd::Nowhere);
  });
  icon.IconMouseDown(Qt::LeftButton, Qt::NoModifier, 20, 20);
  icon.IconMouseMove(Qt::LeftButton, Qt::NoModifier, 25, 20);
  icon.IconMouseMove(Qt::LeftButton, Qt::NoModifier, 20, 15);
  EXPECT_FALSE(icon.DragStarted) << "5 pixels on either axis is not yet a drag";
  icon.IconMouseMove(Qt::NoButton, Qt::NoModifier, 40, 20);
  EXPECT_FALSE(icon.DragStarted) << "no drag without the left button";
  icon.IconMouseMove(Qt::LeftButton, Qt::NoModifier, 26, 20);
  EXPECT_TRUE(icon.DragStarted);
  EXPECT_EQ(icon.ForeignCursor, 2);
  EXPECT_EQ(script.Asked().size(), 1u);
  // A click after a drag is no click.
  int clicks = 0;
  icon.OnClick = [&](QObject*) { ++clicks; };
  icon.Click();
  EXPECT_EQ(clicks, 0);
  // A new press clears the mark left by the drag, so the Click after it counts again.
  icon.IconMouseDown(Qt::LeftButton, Qt::NoModifier, 20, 20);
  icon.Click();
  EXPECT_EQ(clicks, 1);
}

// Runs the same drag twice, without and with Alt. It ends nowhere both times, so the difference in
// the outcome comes from the key alone.
TEST_F(FileIconTest, ADragThatTakesTheIconAwayHidesItUnlessAltIsHeld) {
  hvtest::ModalScript script;
  script.AnswerAllWith(int(vcl::DragEnd::Nowhere));
  for (bool alt : {false, true}) {
    TFileIcon2 icon(&window_);
    icon.SetContents("C:\\dos\\", "a.txt ", 1, ikFile, "");
    // Clones are marked as copies; this icon is explicitly marked as not being one, which is the
    // case where a drag may take it away.
    icon.SetCopyIcon(false);
    icon.show();
    int removed = 0;
    icon.OnIconRemoved = [&](QObject* sender) {
      EXPECT_EQ(sender, &icon);
      ++removed;
    };
    icon.IconMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0);
    icon.IconMouseMove(Qt::LeftButton, alt ? Qt::AltModifier : Qt::NoModifier, 10, 0);
    EXPECT_EQ(removed, alt ? 0 : 1) << alt;
    // window_ is never shown here, so isVisible() would be false in both rounds. isVisibleTo()
    // asks whether the icon would show if the window did.
    EXPECT_EQ(icon.isVisibleTo(&window_), alt) << alt;
    EXPECT_EQ(icon.CopyDrag, alt);
  }
}

TEST_F(FileIconTest, RenamesOnHostAndFloppyDrives) {
  hvtest::ModalScript script;
  // Counts rename notifications arriving at the main window. Returning false lets the events
  // travel on to the window as usual.
  struct Counter : QObject {
    int notifications = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == vcl::kRenameNotification) ++notifications;
      return false;
    }
  } main;
  window_.installEventFilter(&main);
  TFileIcon2 host(&window_), floppy(&window_), same(&window_), clash(&window_);
  host.SetContents("C:\\dos\\", "Two%20Words.TXT ", 1, ikFile, "");
  Rename(host, "Still Long Name.text");
  // The entry holds the escaped form, with %20 for each blank, while the file on disk carries real
  // blanks.
  EXPECT_EQ(host.GetNames(), "Still%20Long%20Name.text ");
  EXPECT_EQ(hvtest::ReadFile(c_ / "dos/Still Long Name.text"), "w") << "host drives keep the typed name";

  floppy.SetContents("A:\\", "readme.txt ", 1, ikFile, "");
  Rename(floppy, "LongFileName.Text");
  EXPECT_EQ(floppy.LabelText(), "LongFileName.Text") << "floppies keep the typed name too";
  EXPECT_EQ(floppy.GetNames(), "LongFileName.Text ");
  dos::TSearchRec rec;
  EXPECT_EQ(sys_->FindFirst("A:\\longfilename.text", dos::faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "LongFileName.Text");
  // The alias is the first six letters, LONGFI, with ~1 added, and the extension Text cut to three
  // letters.
  EXPECT_EQ(sys_->FindFirst("A:\\LONGFI~1.TEX", dos::faAnyFile, rec), 0) << "and DOS sees its alias";
  Rename(floppy, "ReadMe.TXT");
  EXPECT_EQ(floppy.GetNames(), "ReadMe.TXT ");

  same.SetContents("C:\\dos\\", "a.txt ", 1, ikFile, "");
  Rename(same, "a.txt");
  EXPECT_TRUE(script.Asked().empty()) << "the same name changes nothing";

  // The answer is queued before the rename because the error message asks for it while EndRename
  // is still running.
  script.Answer(vcl::mrOk);
  clash.SetContents("A:\\", "readme.txt ", 1, ikFile, "");  // renamed away above
  Rename(clash, "other.txt");
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].text, "Unable to rename file");
  EXPECT_EQ(clash.LabelText(), "readme.txt");
  EXPECT_EQ(clash.GetNames(), "readme.txt ");
  // One rename on C: and two on A: make three. The unchanged name and the refused one send
  // nothing.
  EXPECT_EQ(main.notifications, 3) << "each rename that took place told the main window";
}

TEST_F(FileIconTest, RenameRefusesHostNamesThatAreNoEntry) {
  hvtest::ModalScript script;
  script.AnswerAllWith(vcl::mrOk);
  TFileIcon2 icon(&window_);
  icon.SetContents("C:\\dos\\", "a.txt ", 1, ikFile, "");
  // An empty name, the parent directory, and names holding a separator of the host or of DOS. None
  // can be a single entry in the directory, and each attempt brings up one message.
  for (const char* bad : {"", "..", "x/y", "x\\y"}) Rename(icon, bad);
  EXPECT_EQ(script.Asked().size(), 4u);
  EXPECT_EQ(hvtest::ReadFile(c_ / "dos/a.txt"), "a");
  EXPECT_EQ(icon.GetNames(), "a.txt ");
  // A floppy refuses what FAT cannot hold, and keeps the entry as it was.
  TFileIcon2 floppy(&window_);
  floppy.SetContents("A:\\", "readme.txt ", 1, ikFile, "");
  for (const char* bad : {"a:b.txt", "what?.txt", "quote\".txt", "ends in a dot."}) Rename(floppy, bad);
  // Asked() keeps growing over the whole test: four refusals on C: and four on A: make eight.
  EXPECT_EQ(script.Asked().size(), 8u);
  EXPECT_EQ(floppy.GetNames(), "readme.txt ");
  dos::TSearchRec rec;
  EXPECT_EQ(sys_->FindFirst("A:\\README.TXT", dos::faAnyFile, rec), 0);
}

// A host name holding ":" or "|" shows as itself and renames as itself.
TEST_F(FileIconTest, RenameShowsAndTakesRealHostNames) {
  c_.WriteFile("dos/a:b", "colon");
  TFileIcon2 icon(&window_);
  // In an entry, "|" and two hex digits stand for one character: |3A is ":", so a|3Ab reads as
  // a:b.
  icon.SetContents("C:\\dos\\", "a|3Ab ", 1, ikFile, "");
  EXPECT_EQ(icon.LabelText(), "a:b ");
  Rename(icon, "c|d:e");
  EXPECT_EQ(hvtest::ReadFile(c_ / "dos/c|d:e"), "colon");
  EXPECT_EQ(icon.LabelText(), "c|d:e");
  // The bar is itself escaped, as |7C, since a plain one would be read as the start of an escape.
  // So c|d:e becomes c|7Cd|3Ae.
  EXPECT_EQ(icon.GetNames(), "c|7Cd|3Ae ");
}

TEST_F(FileIconTest, SavesAndLoadsItselfInTheSettingsFile) {
  const std::string long522(522, 'n');
  TFileIcon2 icon(&window_);
  icon.SetContents("C:\\dos\\", long522, 1, ikFile, "");
  {
    TIniFile ini(c_ / "icon.ini");
    ini.OpenWrite();
    ini.IniRec.Int1 = 1;
    icon.SaveToIni(ini);
    ini.CloseFile();
  }
  // The 522 characters all fit into the first chunk, yet an empty second one follows, so the file
  // holds 3 * 526 = 1578 bytes.
  EXPECT_EQ(std::filesystem::file_size(c_ / "icon.ini"), 3u * 526) << "a header and two chunks, the second empty";
  TIniFile ini(c_ / "icon.ini");
  ini.OpenRead();
  // The first record is read here by the caller; LoadFromIni is handed the file with that already
  // done.
  ini.ReadRec();
  TFileIcon2 loaded(&window_);
  loaded.LoadFromIni(ini);
  EXPECT_EQ(loaded.GetNames(), long522);
  EXPECT_EQ(loaded.GetPath(), "C:\\dos\\");
  EXPECT_EQ(loaded.GetKind(), ikFile);
  EXPECT_FALSE(loaded.GetNameEdit()->isEnabled());
}

TEST_F(FileIconTest, OpeningAndDroppingElsewhere) {
  hvtest::ModalScript script;
  TFileIcon2 multi(&window_), dir(&window_), file(&window_);
  multi.SetContents("C:\\dos\\", "a.txt [sub] b.txt ", 3, ikMultiple, "");
  dir.SetContents("C:\\dos\\", "[sub] ", 1, ikDirectory, "");
  multi.OpenFile();
  dir.OpenFile();
  EXPECT_TRUE(script.Asked().empty()) << "several entries or a directory open nothing";
  // Full DOS paths come out in the order of the list, with the brackets of [sub] removed.
  EXPECT_EQ(multi.DroppedFileNames(), (std::vector<std::string>{"C:\\dos\\a.txt", "C:\\dos\\sub", "C:\\dos\\b.txt"}));

  script.Answer(33);
  file.SetContents("C:\\dos\\", "tool.exe ", 1, ikFile, "");
  ::chmod((c_ / "dos/tool.exe").c_str(), 0755);
  file.OpenFile();
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, vcl::ModalRequest::Launch);
  // The program is launched by its host path, translated from C:\dos\, and with no further
  // arguments.
  EXPECT_EQ(script.Asked()[0].argv, std::vector<std::string>{c_ / "dos/tool.exe"});
}

TEST_F(FileIconTest, CloneCopiesContentsAndPicture) {
  TFileIcon2 source(&window_);
  source.SetContents("C:\\dos\\", "[sub] ", 1, ikDirectory, "");
  std::unique_ptr<TFileIcon2> clone(TFileIcon2::CloneIcon(&window_, source));
  EXPECT_EQ(clone->GetNames(), "[sub] ");
  EXPECT_EQ(clone->GetPath(), "C:\\dos\\");
  EXPECT_EQ(clone->LabelText(), "sub");
  EXPECT_TRUE(hvtest::Shows(*clone, TFileIcon2::piDirectory));
  // The clone is marked as a copy although the source was never given that mark here, and its name
  // cannot be edited.
  EXPECT_TRUE(clone->CopyIcon);
  EXPECT_FALSE(clone->GetNameEdit()->isEnabled());
}

}  // namespace

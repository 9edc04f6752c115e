// The main window's handlers for its panels: icon clicks, double clicks,
// directory updates, the rename notification, Open, drags over the shelf.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "fileops/create_directory_dialog.h"
#include "fileops/properties_dialog.h"
#include "fileops/view_attributes_dialog.h"
#include "settings/preferences.h"
#include "icons/file_icon.h"
#include "main/main_window_fixture.h"
#include "support/modal_script.h"

namespace {

using MainPanelsTest = MainWindowTest;

TEST_F(MainPanelsTest, IconClicksTakeTheBrowsePanelToTheIconsPlace) {
  auto f = StartAt("notes.txt");
  TFileIcon2 dir(f.get()), gone(f.get()), drive(f.get());
  dir.SetContents("C:\\home\\", "[me] ", 1, ikDirectory, "");
  gone.SetContents("C:\\home\\", "[nobody] ", 1, ikDirectory, "");
  drive.SetContents("", "C:", 1, ikDrive, "");

  f->Shelf1IconClick(&dir, dir.Path, dir.Names);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetPath(), "C:\\home\\");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "[me] ");

  f->ScrollPanel21IconClick(&gone, gone.Path, gone.Names);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "[me] ") << "a missing entry goes nowhere";
  QObject notAnIcon;
  f->ScrollPanel21IconClick(&notAnIcon, "C:\\", "[home] ");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "[me] ");

  f->ScrollPanel21IconClick(&drive, drive.Path, drive.Names);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNumSelect(), 1);
  EXPECT_EQ(f->ScrollPanel21->CurrentIcon()->GetKind(), ikDrive);
}

// The file is written behind the window's back, and DirUpdate then gets the path that column 4
// shows. The bar is compared with the state's own count, so the two must agree after the update.
TEST_F(MainPanelsTest, DirectoryUpdatesReReadTheColumnAndTheStatusBar) {
  auto f = StartAt("notes.txt");
  dir_.WriteFile("root/home/me/new.txt", "new");
  f->DirUpdate(nullptr, "C:\\home\\me\\");
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("new.txt"), 0);
  EXPECT_EQ(f->InfoBar1->DirPanel->Caption().toStdString(),
            "Directory:  " + std::to_string(f->BrowsePanel1->CurrentState.GetItemCount()) + " items");
}

TEST_F(MainPanelsTest, OpenAndDoubleClickStartTheCurrentFile) {
  dir_.WriteFile("root/home/me/tool", "#!/bin/sh\n");
  ::chmod((dir_ / "root/home/me/tool").c_str(), 0755);
  auto f = StartAt("tool");
  // One answer is queued for each launch, the menu's and the double click's. Both must ask for the
  // same thing: the host path of C:\home\me\tool as the only argument.
  hvtest::ModalScript script;
  script.Answer(33).Answer(33);
  f->Open1->trigger();
  f->BrowsePanel1->OnBrowseListDblClick();
  ASSERT_EQ(script.Asked().size(), 2u);
  for (const auto& r : script.Asked()) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Launch);
    EXPECT_EQ(r.argv, std::vector<std::string>{dir_ / "root/home/me/tool"});
  }
}

TEST_F(MainPanelsTest, ARenameThroughTheCurrentIconReselectsTheNewName) {
  auto f = StartAt("notes.txt");
  TFileIcon2* icon = f->ScrollPanel21->CurrentIcon();
  ASSERT_NE(icon, nullptr);
  icon->RememberName();
  icon->BeginRename();
  icon->GetNameEdit()->setText("renamed.txt");
  icon->EndRename();
  // The old content under the new name shows that the file was moved and not made anew. The
  // selection has to follow to the new name, since the old one no longer exists.
  EXPECT_EQ(hvtest::ReadFile(dir_ / "root/home/me/renamed.txt"), "n");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "renamed.txt ");
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("renamed.txt"), 0);
}

TEST_F(MainPanelsTest, ChangesOnDiskReachTheListsAndTheStatusBar) {
  auto f = StartAt("notes.txt");
  ASSERT_EQ(f->InfoBar1->DirPanel->Caption().toStdString(), "Directory:  3 items");
  // View > Refresh reads them at once.
  dir_.WriteFile("root/home/me/later.txt", "l");
  f->Refresh1->trigger();
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("later.txt"), 0);
  EXPECT_EQ(f->BrowsePanel1->FileList(4)->GetSelectedName(), "notes.txt");
  EXPECT_EQ(f->InfoBar1->DirPanel->Caption().toStdString(), "Directory:  4 items");
  EXPECT_EQ(f->Refresh1->shortcut(), QKeySequence(Qt::Key_F5));
  // Without it they follow within a moment.
  dir_.WriteFile("root/home/me/later2.txt", "l");
  EXPECT_TRUE(QTest::qWaitFor([&] { return f->InfoBar1->DirPanel->Caption() == "Directory:  5 items"; }, 5000));
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("later2.txt"), 0);
}

TEST_F(MainPanelsTest, TheShelfItselfRefusesIcons) {
  auto f = Start();
  TFileIcon2 icon(f.get());
  QWidget other;
  // accept starts as true both times, so false for the icon can only come from the handler, while
  // a widget that is no icon must come out with true.
  bool accept = true;
  f->Shelf1DragOver(&icon, 1, 1, vcl::dsDragMove, accept);
  EXPECT_FALSE(accept);
  accept = true;
  f->Shelf1DragOver(&other, 1, 1, vcl::dsDragMove, accept);
  EXPECT_TRUE(accept);
}

}  // namespace

namespace {

TEST_F(MainPanelsTest, EditPrintAndRunReachTheirDialogsAndSteps) {
  // These two files make the test editor the default for text/plain, in the XDG places where
  // desktop programs look for it. Both variables must be set, as a null pointer cannot become a
  // std::string.
  hvtest::TempDir::WriteTo(std::string(std::getenv("XDG_DATA_HOME")) + "/applications/test-editor.desktop",
                           "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n");
  hvtest::TempDir::WriteTo(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
                           "[Default Applications]\ntext/plain=test-editor.desktop\n");
  auto f = StartAt("notes.txt");
  // Answers are used up in the order the commands are triggered: print dialog, Run dialog, editor.
  // Moving a trigger means moving its answer too.
  hvtest::ModalScript script;
  script.Answer(vcl::mrCancel);  // the print dialog: nothing is printed
  script.Then([](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Form);
    EXPECT_EQ(r.name, "RunDlg");
    EXPECT_EQ(r.caption, "Run");
    return int(vcl::mrCancel);
  });
  script.Answer(33);  // the editor's start
  f->Print1->trigger();
  f->Run1->trigger();
  f->Edit1->trigger();
  ASSERT_EQ(script.Asked().size(), 3u);
  EXPECT_EQ(script.Asked()[0].name, "PrintDialog1");
  EXPECT_EQ(script.Asked()[2].kind, vcl::ModalRequest::Launch);
  EXPECT_EQ(script.Asked()[2].argv.back(), dir_ / "root/home/me/notes.txt");
}

}  // namespace

namespace {

// Answers the Create Directory dialog with a name (or Cancel) and records
// where it said the new directory goes.
hvtest::ModalScript::Handler CreateDirAnswer(const std::string& name, int result, std::string* shown) {
  // The handler keeps copies of name and result but only the pointer to shown, so that string must
  // live as long as the script may call it.
  return [=](const vcl::ModalRequest& r) {
    auto* form = qobject_cast<TCreateDirForm*>(r.widget);
    EXPECT_NE(form, nullptr);
    if (!form) return int(vcl::mrCancel);
    *shown = form->CurrentDirName->Path().toStdString();
    // An empty name leaves the text the dialog came with, which lets a test accept the name
    // offered again.
    if (!name.empty()) form->DirNameEdit->setText(QString::fromStdString(name));
    return result;
  };
}

TEST_F(MainPanelsTest, CreateDirectoryMakesTheNewDirectoryInsideTheSelectedOne) {
  auto f = Start();
  ClickRow(f->BrowsePanel1->List(1), 0);
  ClickEntry(*f, 2, "[home]");
  ClickEntry(*f, 3, "[me]");
  hvtest::ModalScript script;
  std::string shown;
  script.Then(CreateDirAnswer("new", vcl::mrOk, &shown));
  f->CreateDirectory1->trigger();
  EXPECT_EQ(shown, "C:\\home\\me");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "root/home/me/new"));
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("[new]"), 0) << "the browse panel shows it";
  EXPECT_EQ(dos::GetDir(0), "C:\\home") << "back in the selected directory's parent";

  script.Then(CreateDirAnswer("", vcl::mrOk, &shown)).Answer(vcl::mrOk);
  f->CreateDirectory1->trigger();
  // One request for the first command, then the dialog and its message box for the second: 1 + 2 =
  // 3. The script's list keeps growing over the whole test, so the next pair ends at 5.
  ASSERT_EQ(script.Asked().size(), 3u);
  EXPECT_EQ(script.Asked()[2].text, "Directory Already Exists") << "the last name is offered again";

  script.Then(CreateDirAnswer("a\\b", vcl::mrOk, &shown)).Answer(vcl::mrOk);
  f->CreateDirectory1->trigger();
  ASSERT_EQ(script.Asked().size(), 5u);
  EXPECT_EQ(script.Asked()[4].kind, vcl::ModalRequest::Error) << "the platform's error for a missing parent";
  // The directory a does not exist, so a\b has no parent to go into, and nothing may be left
  // behind, not even a.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "root/home/me/a"));

  script.Then(CreateDirAnswer("never", vcl::mrCancel, &shown));
  f->CreateDirectory1->trigger();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "root/home/me/never"));
}

TEST_F(MainPanelsTest, CreateDirectoryOnADriveUsesItsCurrentDirectory) {
  auto f = Start();
  ClickRow(f->BrowsePanel1->List(1), 0);
  // The drive alone is selected, so C: without a backslash stands for its current directory. After
  // this ChDir that is C:\home, and the new directory lands there and not in the root.
  dos::ChDir("C:\\home");
  hvtest::ModalScript script;
  std::string shown;
  script.Then(CreateDirAnswer("made", vcl::mrOk, &shown));
  f->CreateDirectory1->trigger();
  EXPECT_EQ(shown, "C:");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "root/home/made"));
}

// Clicks keep the process's current directory at the selection's directory;
// a drive whose root a click shows anew has that root as its current
// directory, where commands on the selected drive then work.
TEST_F(MainPanelsTest, ClicksKeepTheCurrentDirectoryWhereCommandsExpectIt) {
  dir_.MakeDir("other/sub");
  dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
  table.Add(dos::DriveConfig{'D', dos::DriveKind::Fixed, dir_ / "other", 4, "", false});
  dos_.reset();
  dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  auto f = StartAt("notes.txt");
  EXPECT_EQ(dos::GetDir(0), "C:\\home\\me") << "a file's directory";
  ClickEntry(*f, 4, "[projects]");
  EXPECT_EQ(dos::GetDir(0), "C:\\home\\me") << "a directory's parent, not the column it opens";
  ClickRow(f->BrowsePanel1->List(1), 1);
  EXPECT_EQ(dos::GetDir(0), "D:\\");
  ClickEntry(*f, 2, "[sub]");
  EXPECT_EQ(dos::GetDir(0), "D:\\");
  ClickRow(f->BrowsePanel1->List(1), 0);
  EXPECT_EQ(dos::GetDir(0), "C:\\") << "C:'s root, shown again, not where C: was left";

  hvtest::ModalScript script;
  std::string shown;
  script.Then(CreateDirAnswer("made", vcl::mrOk, &shown));
  f->CreateDirectory1->trigger();
  // With C: selected the new directory goes to the drive's current one, which the click had set to
  // the root. Had C: been left at C:\home\me, it would be found there instead.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "root/made"));
  EXPECT_EQ(dos::GetDir(0), "C:\\") << "re-reading the lists moves it nowhere";
}

}  // namespace

namespace {

TEST_F(MainPanelsTest, ByFileTypeFiltersTheListsByMaskAndAttributes) {
  dir_.WriteFile("root/home/me/readme.md", "m");
  dir_.WriteFile("root/home/me/.secret.txt", "s");
  auto f = StartAt("notes.txt");
  hvtest::ModalScript script;
  script.Then([](const vcl::ModalRequest& r) {
    auto* form = qobject_cast<TViewAttributesForm*>(r.widget);
    EXPECT_NE(form, nullptr);
    if (!form) return int(vcl::mrCancel);
    EXPECT_EQ(form->FileMaskEdit->text().toStdString(), "*.*") << "the dialog shows the preferences";
    // The spaces around the semicolon are dropped when the mask is stored, giving *.md;*.txt. With
    // Hidden ticked, bit 0x02 of FileAttributes is set, and .secret.txt, hidden by its leading
    // dot, is listed with the other matches.
    form->FileMaskEdit->setText("*.md ;  *.txt");
    form->Hidden->setChecked(true);
    return int(vcl::mrOk);
  });
  f->ByFileType1->trigger();
  EXPECT_EQ(Preference->FileMask, "*.md;*.txt");
  EXPECT_TRUE(Preference->FileAttributes & 0x02);
  TBrowseList* list = f->BrowsePanel1->FileList(4);
  EXPECT_GE(list->IndexOfEntry("readme.md"), 0);
  EXPECT_GE(list->IndexOfEntry(".secret.txt"), 0);
  EXPECT_GE(list->IndexOfEntry("todo.txt"), 0);

  // Both inputs differ from the stored settings, so a dialog that saved on Cancel would be caught
  // by the mask check below.
  script.Then([](const vcl::ModalRequest& r) {
    auto* form = qobject_cast<TViewAttributesForm*>(r.widget);
    form->FileMaskEdit->setText("  ");
    form->Hidden->setChecked(false);
    return int(vcl::mrCancel);
  });
  f->ByFileType1->trigger();
  EXPECT_EQ(Preference->FileMask, "*.md;*.txt") << "Cancel changes nothing";
  script.Then([](const vcl::ModalRequest& r) {
    auto* form = qobject_cast<TViewAttributesForm*>(r.widget);
    form->FileMaskEdit->setText("  ");
    form->Hidden->setChecked(false);
    return int(vcl::mrOk);
  });
  f->ByFileType1->trigger();
  EXPECT_EQ(Preference->FileMask, "*.*") << "an empty mask lists everything";
  // IndexOfEntry is negative for a missing entry. The name .secret.txt matches *.*, so only the
  // Hidden box being off keeps it out.
  EXPECT_LT(f->BrowsePanel1->FileList(4)->IndexOfEntry(".secret.txt"), 0);
}

}  // namespace

namespace {

TEST_F(MainPanelsTest, ThePropertiesWindowFollowsTheSelectionOnceOpened) {
  auto f = StartAt("notes.txt");
  f->Properties1->trigger();
  ASSERT_TRUE(PropertiesForm);
  EXPECT_TRUE(PropertiesForm->isVisible());
  EXPECT_EQ(PropertiesForm->FileName->text(), "notes.txt");
  // The window is not modal, so the browse panel still takes clicks while it is open, and the new
  // file needs no second Properties command.
  ClickEntry(*f, 4, "todo.txt");
  EXPECT_EQ(PropertiesForm->FileName->text(), "todo.txt");
}

}  // namespace

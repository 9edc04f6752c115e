// The main window's handlers for its panels: icon clicks, double clicks,
// directory updates, the rename notification, Open, drags over the shelf.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLineEdit>

#include "icons/Fileicn2.h"
#include "main/main_window_fixture.h"
#include "support/modal_script.h"

namespace {

// The tests call the main window's panel handlers directly, or trigger its menu actions, and then
// read the outcome from BrowsePanel1's CurrentState, the lists, the current icon or the disk.
// StartAt hides the base fixture's method of that name and brings the window to a known selection
// first. Where an action would open a dialog or start a program, a ModalScript set up beforehand
// answers instead and records the request.
class MainPanelsTest : public MainWindowTest {
 protected:
  // Browses C:\home\me and selects `entry` there.
  std::unique_ptr<TForm1> StartAt(const std::string& entry) {
    auto f = Start();
    ClickRow(f->BrowsePanel1->List(1), 0);
    ClickEntry(*f, 2, "[home]");
    ClickEntry(*f, 3, "[me]");
    ClickEntry(*f, 4, entry);
    return f;
  }
};

TEST_F(MainPanelsTest, IconClicksTakeTheBrowsePanelToTheIconsPlace) {
  auto f = StartAt("notes.txt");
  TFileIcon2 dir(f.get()), gone(f.get()), drive(f.get());
  // Names carry a trailing space and directories stand in brackets, as in "[me] ". The drive has
  // an empty path and its bare name.
  dir.SetContents("C:\\home\\", "[me] ", 1, ikDirectory, "");
  gone.SetContents("C:\\home\\", "[nobody] ", 1, ikDirectory, "");
  drive.SetContents("", "C:", 1, ikDrive, "");

  // From notes.txt in C:\home\me this goes up one level and selects [me]. The next two calls must
  // leave that selection alone.
  f->Shelf1IconClick(&dir, dir.Path, dir.Names);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetPath(), "C:\\home\\");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "[me] ");

  f->ScrollPanel21IconClick(&gone, gone.Path, gone.Names);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "[me] ") << "a missing entry goes nowhere";
  QObject notAnIcon;
  // [home] does exist in C:\, so a handler that ignored the sender's type would change the
  // selection to it.
  f->ScrollPanel21IconClick(&notAnIcon, "C:\\", "[home] ");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "[me] ");

  f->ScrollPanel21IconClick(&drive, drive.Path, drive.Names);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNumSelect(), 1);
  EXPECT_EQ(f->ScrollPanel21->CurrentIcon()->GetKind(), ikDrive);
}

TEST_F(MainPanelsTest, DirectoryUpdatesReReadTheColumnAndTheStatusBar) {
  auto f = StartAt("notes.txt");
  // Written after list 4 was filled, so the list has to be read again to show it.
  dir_.WriteFile("root/home/me/new.txt", "new");
  f->DirUpdate(nullptr, "C:\\home\\me\\");
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("new.txt"), 0);
  // The count comes from the current state, so the test doesn't depend on how many files the
  // fixture creates.
  EXPECT_EQ(f->InfoBar1->DirPanel->Caption().toStdString(),
            "Directory:  " + std::to_string(f->BrowsePanel1->CurrentState.GetItemCount()) + " items");
}

TEST_F(MainPanelsTest, OpenAndDoubleClickStartTheCurrentFile) {
  // The file has no extension; with the execute bit set it is started itself, so the expected argv
  // is its path alone.
  dir_.WriteFile("root/home/me/tool", "#!/bin/sh\n");
  ::chmod((dir_ / "root/home/me/tool").c_str(), 0755);
  auto f = StartAt("tool");
  hvtest::ModalScript script;
  script.Answer(33).Answer(33);
  f->Open1->trigger();
  f->BrowsePanel1->OnBrowseListDblClick();
  // Stops here on a wrong count, since the loop below would pass without checking anything if no
  // request had come.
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
  // The old content "n" under the new name shows that the file was moved, not created afresh.
  EXPECT_EQ(hvtest::ReadFile(dir_ / "root/home/me/renamed.txt"), "n");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "renamed.txt ");
  EXPECT_GE(f->BrowsePanel1->FileList(4)->IndexOfEntry("renamed.txt"), 0);
}

TEST_F(MainPanelsTest, TheShelfItselfRefusesIcons) {
  auto f = Start();
  TFileIcon2 icon(f.get());
  QWidget other;
  // accept is passed by reference and starts as true, so false can only come from the handler. It
  // is set again before the second call because the first one cleared it.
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
  // These two files make a test editor the default for text/plain, so that Edit finds a program
  // for notes.txt. The %f in its Exec line stands for the file, which is why the path is the last
  // argument checked below.
  hvtest::TempDir::WriteTo(std::string(std::getenv("XDG_DATA_HOME")) + "/applications/test-editor.desktop",
                           "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\n");
  hvtest::TempDir::WriteTo(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list",
                           "[Default Applications]\ntext/plain=test-editor.desktop\n");
  auto f = StartAt("notes.txt");
  // Answers are used in the order they are queued, so the three triggers must keep the order
  // print, run, edit.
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

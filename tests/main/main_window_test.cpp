// The main window offscreen: layout arithmetic, the start-up sequence with
// and without a settings file, the settings written at exit, the menus.
#include "main/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "disk_dialogs/insert_disk_dialog.h"
#include "fileops/associate_dialog.h"
#include "fileops/properties_dialog.h"
#include "fileops/yes_to_all_dialog.h"
#include "main/about_box.h"
#include "main/copy_dialog.h"
#include "main/directory_browse_dialog.h"
#include "main/move_dialog.h"
#include "search/search_dialog.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/win_gui/help_engine.h"
#include "platform/win/system_info.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "main/main_window_fixture.h"

namespace {

// The expected widths are 26 + 154 per column: 488 for three, 642 for four, 796 for five. A width
// goes up to the next column from 66 pixels beyond the last, so 554 gives 4. When the result does
// not fit the screen one column is taken off, and just one: 2000 rounds to 13 columns (2028) and
// ends at 12 (1874), though the screen has 800. A single column stays.
TEST(Snapping, ClientWidthsToColumnsAndSnappedWidths) {
  struct Case {
    int clientWidth, screenWidth, columns, snapped;
  } cases[] = {
      {528, 1024, 3, 488},  // the design width
      {488, 1024, 3, 488},  // already whole columns
      {553, 1024, 3, 488},  // 65 beyond three columns snaps back
      {554, 1024, 4, 642},  // 66 beyond snaps to the next
      {10, 1024, 1, 180},   // never fewer than one column
      {900, 800, 5, 796},    // a narrower screen takes one column off
      {2000, 800, 12, 1874}, // once per resize: the next resize takes the next
      {300, 100, 1, 180},    // once, after the minimum of one column
      {10, 100, 1, 180},     // and never down to no column at all
  };
  for (const Case& c : cases) {
    const TSnappedWidth s = SnapClientWidth(c.clientWidth, c.screenWidth);
    EXPECT_EQ(s.Columns, c.columns) << c.clientWidth;
    EXPECT_EQ(s.ClientWidth, c.snapped) << c.clientWidth;
  }
}

// With no settings file yet, the parts are stacked from the defaults: the shelf at 3 with height
// 57 ends at 60, the resizer's top; 14 more give 74 for ScrollPanel21; its 84 and a gap of 4 give
// 162 for the browse panel.
TEST_F(MainWindowTest, FirstStartUsesTheDefaultLayoutAndWaitsForAPath) {
  auto f = Start();
  EXPECT_EQ(f->Shelf1->y(), 3);
  EXPECT_EQ(f->Shelf1->height(), 57);
  EXPECT_EQ(f->Resizer1->y(), 60);
  EXPECT_EQ(f->ScrollPanel21->y(), 74);
  EXPECT_EQ(f->BrowsePanel1->y(), 162);
  EXPECT_EQ(f->ResizerPos, 60);
  for (QWidget* w : {static_cast<QWidget*>(f->Shelf1), static_cast<QWidget*>(f->Resizer1),
                     static_cast<QWidget*>(f->ScrollPanel21), static_cast<QWidget*>(f->BrowsePanel1),
                     static_cast<QWidget*>(f->InfoBar1)})
    EXPECT_EQ(w->x(), TForm1::L);
  // The snap to whole columns may come only with later events, so it is waited for before the
  // panel is measured: 488 - 13 = 475.
  WaitForClientWidth(*f, 488);
  EXPECT_EQ(f->BrowsePanel1->GetColumns(), 3);
  EXPECT_EQ(f->BrowsePanel1->width(), 488 - 13);
  EXPECT_FALSE(f->Creating);
  EXPECT_EQ(vcl::Screen::Cursor(), vcl::crDefault);
  EXPECT_FALSE(MenusEnabled(*f));
  EXPECT_TRUE(f->Help1->menuAction()->isEnabled());
  // Until then the status bar tells a newcomer what to do.
  EXPECT_TRUE(f->InfoBar1->MessagePanel->isVisibleTo(f.get()));
  EXPECT_EQ(f->InfoBar1->MessagePanel->Caption().toStdString(), "Choose a drive to begin");

  // Commands of a disabled menu do nothing, shortcuts included.
  f->SortbyDate1->trigger();
  // The key stays at 0 because no path has been chosen; the click on C: below enables the menus
  // and takes the message away.
  EXPECT_EQ(Preference->SortKey, 0);
  ClickRow(f->BrowsePanel1->List(1), 0);
  EXPECT_TRUE(MenusEnabled(*f));
  EXPECT_FALSE(f->InfoBar1->MessagePanel->isVisibleTo(f.get()));
}

// The window's settings file reports a misuse of its state machine as the
// warning box with the settings file's own text.
TEST_F(MainWindowTest, SettingsFileMisuseShowsItsWarning) {
  auto f = Start();
  hvtest::ModalScript script;
  script.AnswerAllWith(vcl::mrOk);
  // The start-up has finished with the file by now, so it is not open for reading and this read is
  // the misuse.
  f->IniFile->ReadRec();
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].text, "INI File Not ReadOpened: Cannot Read");
  EXPECT_EQ(script.Asked()[0].type, vcl::mtWarning);
  EXPECT_EQ(script.Asked()[0].buttons, vcl::mbOK);
}

TEST_F(MainWindowTest, FileMenuFollowsTheSelectionKind) {
  auto f = Start();
  struct Expect {
    bool open, copy, move, del, edit, print, associate, createDir;
  };
  // Takes the flags in the order of the fields of Expect. The five commands in the loop do not
  // depend on the selection and must be enabled in each case.
  const auto check = [&](const char* what, Expect e) {
    EXPECT_EQ(f->Open1->isEnabled(), e.open) << what;
    EXPECT_EQ(f->Copy1->isEnabled(), e.copy) << what;
    EXPECT_EQ(f->Move1->isEnabled(), e.move) << what;
    EXPECT_EQ(f->Delete1->isEnabled(), e.del) << what;
    EXPECT_EQ(f->Edit1->isEnabled(), e.edit) << what;
    EXPECT_EQ(f->Print1->isEnabled(), e.print) << what;
    EXPECT_EQ(f->Associate1->isEnabled(), e.associate) << what;
    EXPECT_EQ(f->CreateDirectory1->isEnabled(), e.createDir) << what;
    for (QAction* never : {f->PrintSetup1, f->Run1, f->FileSearch1, f->Properties1, f->Exit1})
      EXPECT_TRUE(never->isEnabled()) << what;
  };
  ClickRow(f->BrowsePanel1->List(1), 0);
  check("drive", {false, false, false, false, false, false, false, true});
  ClickEntry(*f, 2, "[home]");
  ClickEntry(*f, 3, "[me]");
  check("directory", {true, true, true, true, false, false, false, true});
  ClickEntry(*f, 4, "notes.txt");
  check("file", {true, true, true, true, true, true, true, false});
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  check("two files", {false, false, false, true, true, true, false, false});
  // Each change of version is followed by a click that changes the selection, so that the menu is
  // worked out anew. The major number decides: 3.95 allows Associate, 4.0 does not. The version
  // outlives the test, which is why it ends by setting 3.10.
  win::SetReportedVersion(3, 95);
  ClickEntry(*f, 4, "notes.txt");
  EXPECT_TRUE(f->Associate1->isEnabled()) << "the newer shell reports 3.95: major 3 still allows it";
  win::SetReportedVersion(4, 0);
  ClickEntry(*f, 4, "todo.txt");
  EXPECT_FALSE(f->Associate1->isEnabled());
  win::SetReportedVersion(3, 10);
}

TEST_F(MainWindowTest, HidingTheStatusBarGivesTheBrowsePanelTwelvePixels) {
  auto f = Start();
  ClickRow(f->BrowsePanel1->List(1), 0);
  const int before = f->BrowsePanel1->height();
  f->ShowStatusBar1->trigger();
  EXPECT_FALSE(Preference->ShowStatusBar);
  EXPECT_TRUE(f->InfoBar1->isHidden());
  EXPECT_EQ(f->BrowsePanel1->height(), before + 12);
  // The bar keeps its place 18 pixels above the bottom even while hidden, so showing it again
  // needs no more than giving the 12 pixels back.
  EXPECT_EQ(f->InfoBar1->y(), f->ClientHeight() - 18) << "placed but invisible";
  f->ShowStatusBar1->trigger();
  EXPECT_EQ(f->BrowsePanel1->height(), before);
}

TEST_F(MainWindowTest, SettingsComeBackAtTheNextStart) {
  int resizerTop = 0;
  QSize size;
  {
    auto f = Start();
    ClickRow(f->BrowsePanel1->List(1), 0);
    ClickEntry(*f, 2, "[home]");
    ClickEntry(*f, 3, "[me]");
    ClickEntry(*f, 4, "todo.txt");
    f->SortbyDate1->trigger();
    f->ListFilesFirst1->trigger();
    f->FileDetails1->trigger();
    f->ShowStatusBar1->trigger();
    f->resize(700, 520);
    // 700 is 58 beyond four columns (642), less than the 66 needed for a fifth, so it snaps back.
    // The wait must end before the size is noted, or the comparison after the restart would use
    // the wrong one.
    WaitForClientWidth(*f, 642);
    f->Resizer1->DimpleMouseDown(5);
    // The pointer moves 56 from where it took hold, which from 60 would give 116. The resizer
    // stops at 115, so the shelf, which starts at 3, gets 112.
    f->Resizer1->DimpleMouseMove(5 + 56);
    f->Resizer1->DimpleMouseUp();
    resizerTop = f->Resizer1->y();
    size = f->size();
    EXPECT_EQ(resizerTop, 115);
    EXPECT_EQ(f->Shelf1->height(), 112);
    // Closing writes the settings, and the block ends here so that the first window is gone before
    // the second one reads them.
    f->close();
  }
  auto g = Start();
  EXPECT_EQ(Preference->SortKey, 1);
  EXPECT_EQ(Preference->ListOrder, 1);
  EXPECT_TRUE(Preference->ShowDetails);
  EXPECT_FALSE(Preference->ShowStatusBar);
  EXPECT_TRUE(g->SortbyDate1->isChecked());
  EXPECT_FALSE(g->SortbyName1->isChecked());
  EXPECT_TRUE(g->ListFilesFirst1->isChecked());
  EXPECT_TRUE(g->FileDetails1->isChecked());
  EXPECT_FALSE(g->Name1->isChecked());
  EXPECT_FALSE(g->ShowStatusBar1->isChecked());
  EXPECT_TRUE(g->InfoBar1->isHidden());
  EXPECT_EQ(g->size(), size);
  EXPECT_EQ(g->Resizer1->y(), resizerTop);
  EXPECT_EQ(g->Shelf1->height(), 112);
  EXPECT_EQ(g->ScrollPanel21->y(), resizerTop + 14);
  EXPECT_EQ(g->BrowsePanel1->y(), resizerTop + 14 + 84 + 4);
  EXPECT_EQ(g->BrowsePanel1->CurrentState.GetPath(), "C:\\home\\me\\");
  EXPECT_EQ(g->BrowsePanel1->CurrentState.GetNames(), "todo.txt ");
  EXPECT_EQ(g->BrowsePanel1->FileList(4)->GetSelectedName(), "todo.txt");
  EXPECT_TRUE(MenusEnabled(*g)) << "restoring the path reports it";
  // Files first, in the restored list.
  EXPECT_EQ(g->BrowsePanel1->FileList(4)->EntryText(2), "[projects]");
}

TEST_F(MainWindowTest, SaveSettingsOffKeepsPlacementAndPathButNotPreferences) {
  {
    auto f = Start();
    ClickRow(f->BrowsePanel1->List(1), 0);
    ClickEntry(*f, 2, "[home]");
    f->SortbySize1->trigger();
    // The switch is itself a preference, yet it has to be written even when the others are not;
    // otherwise the next start would find it on again.
    f->SaveSettingsOnExit1->trigger();
    EXPECT_FALSE(Preference->SaveOnExit);
    f->resize(700, 500);
    // There is no close here: the window's destruction at the end of the block must be enough to
    // write its placement and path.
    WaitForClientWidth(*f, 642);
  }
  auto g = Start();
  EXPECT_EQ(Preference->SortKey, 0);
  EXPECT_TRUE(g->SortbyName1->isChecked());
  EXPECT_FALSE(Preference->SaveOnExit);
  EXPECT_FALSE(g->SaveSettingsOnExit1->isChecked());
  EXPECT_EQ(g->ClientWidth(), 642);
  EXPECT_EQ(g->BrowsePanel1->CurrentState.GetNames(), "[home] ");
}

TEST_F(MainWindowTest, AFileOfAnotherVersionIsIgnoredAndReplaced) {
  // Byte 1 of the first record holds the format version. 16 is not the current 17, so the file is
  // passed over, the default layout shows, and the file written when the window goes has 17 in
  // that place.
  std::string record(526, '\0');
  record[1] = 16;  // format version 16
  record[3] = 1;
  std::ofstream(IniName(), std::ios::binary) << record << record << record;
  {
    auto f = Start();
    EXPECT_EQ(f->BrowsePanel1->y(), 162);
    EXPECT_FALSE(MenusEnabled(*f));
  }
  const std::string written = hvtest::ReadFile(IniName());
  ASSERT_GE(written.size(), 526u);
  EXPECT_EQ(written[1], 17);
}

TEST_F(MainWindowTest, ATruncatedFileIsReportedAndTheWindowStillOpens) {
  {
    // Header and preferences are whole, so they are read and applied, and the read fails at the
    // window record. That gives an error box and leaves the sort key at 2, unlike a file that ends
    // inside the preferences, which is dropped without a box.
    TIniFile ini(IniName());
    ini.OpenWrite();
    WriteHeaderRecord(ini, true);
    TPreference p;
    p.SortKey = 2;
    WritePreferenceRecords(ini, p);
    ini.CloseFile();  // the window record and the blocks are missing
  }
  // The script has to be in place before Start, since the box comes up during the start-up.
  hvtest::ModalScript script;
  script.AnswerAllWith(vcl::mrOk);
  auto f = Start();
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, vcl::ModalRequest::Error);
  EXPECT_EQ(script.Asked()[0].text, "Read beyond end of file");
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(f->Creating);
  EXPECT_EQ(vcl::Screen::Cursor(), vcl::crDefault);
  EXPECT_EQ(Preference->SortKey, 2) << "what was applied before the failure stays";
}

// A window record larger than any screen (a damaged file) is kept to the
// screens' size, and so is what is written back.
TEST_F(MainWindowTest, AWindowRecordIsKeptToTheScreen) {
  {
    // The records follow the order of the format: header, preferences, window, shelf, browse path
    // and its text. None is missing, so the read gets to the end, and only the window record's
    // 32767, the most a signed 16-bit value holds, has to be cut down.
    TIniFile ini(IniName());
    ini.OpenWrite();
    WriteHeaderRecord(ini, true);
    WritePreferenceRecords(ini, TPreference{});
    WriteWindowRecord(ini, {0, 0, 32767, 32767, 32767});
    ini.IniRec = {};  // an empty shelf
    ini.WriteRec();
    ini.IniRec.Int3 = 1;  // no browse path
    ini.IniRec.Int4 = 1;
    ini.WriteRec();
    WriteTextChunks(ini, "");
    ini.CloseFile();
  }
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  auto f = Start();
  EXPECT_LE(f->height(), screen.height());
  EXPECT_LE(f->width(), screen.width());
  EXPECT_LE(f->Resizer1->y(), f->height());
}

TEST_F(MainWindowTest, UnreadableSettingsGiveTheDefaultLayoutSilently) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a file that cannot be opened", [](const std::string& n) { std::filesystem::create_directory(n); }},
      {"a file ending inside the preference records",
       [](const std::string& n) {
         TIniFile ini(n);
         ini.OpenWrite();
         WriteHeaderRecord(ini, true);
         TPreference p;
         p.SortKey = 3;
         WritePreferenceRecords(ini, p);
         ini.CloseFile();
         // This keeps 526 bytes of header and 600 more: one whole record of preferences and 74
         // bytes of the next. The sort key 3 was written but must not be applied, as the checks
         // below want 0.
         std::filesystem::resize_file(n, 526 + 600);
       }},
  };
  for (const Case& c : cases) {
    // The first case leaves a directory under this name, which has to go before the next case
    // writes a file there.
    std::filesystem::remove_all(IniName());
    c.make(IniName());
    hvtest::ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    // The window is made but not shown, so what is checked here has happened by the end of its
    // constructor. Declared after the script, it is also destroyed before it, while boxes can
    // still be answered.
    auto f = std::make_unique<TForm1>();
    EXPECT_TRUE(script.Asked().empty()) << c.what;
    EXPECT_EQ(f->BrowsePanel1->y(), 162) << c.what;
    EXPECT_EQ(Preference->SortKey, 0) << c.what;
    EXPECT_FALSE(f->Creating) << c.what;
    EXPECT_EQ(vcl::Screen::Cursor(), vcl::crDefault) << c.what;
  }
}

TEST_F(MainWindowTest, HelpCommandsOpenTheHelpFileAtItsTopics) {
  auto f = Start();
  f->Contents1->trigger();
  // One viewer serves the commands that follow, so the pointer is fetched once; it must not be
  // used after HELP_QUIT.
  win::HelpViewer* viewer = win::ActiveHelpViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->CurrentTopic(), "contents");
  f->HowtoUseHelp1->trigger();
  EXPECT_EQ(viewer->CurrentTopic(), "howtouse");
  f->SearchforHelpOn1->trigger();
  EXPECT_TRUE(viewer->SearchShown());
  // The text narrows the keywords to one, sorting, and choosing it leads to the topic view: a
  // keyword need not be named like its topic.
  viewer->ShowSearch("sort");
  ASSERT_EQ(viewer->ListedKeywords(), QStringList{"sorting"});
  viewer->ChooseKeyword(0);
  EXPECT_EQ(viewer->CurrentTopic(), "view");
  // Here each key is also the name of its topic. view comes last, so one step back is start_app; a
  // change of order changes that check too.
  for (const char* key : {"move", "copy", "search", "options", "format", "volume", "copydisk", "associate",
                          "create_dir", "start_app", "view"}) {
    win::WinHelp(f.get(), f->HelpFileName, win::HELP_KEY, key);
    EXPECT_EQ(viewer->CurrentTopic(), key);
  }
  viewer->Back();
  EXPECT_EQ(viewer->CurrentTopic(), "start_app");
  win::WinHelp(f.get(), f->HelpFileName, win::HELP_QUIT);
  // The viewer may go only once events are processed, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([] { return win::ActiveHelpViewer() == nullptr; }));
}

TEST_F(MainWindowTest, EveryDialogIsMadeAtStartInTheStartUpOrderAndOwnedByTheWindow) {
  // The names are copied inside the block, since the forms die with the window at its end. Qt
  // keeps a parent's children in the order they were added, so the list shows the order of
  // creation.
  std::vector<std::string> names;
  {
    auto f = std::make_unique<TForm1>();
    for (const auto* form : f->findChildren<vcl::Form*>(Qt::FindDirectChildrenOnly))
      names.push_back(form->objectName().toStdString());
    EXPECT_TRUE(CopyForm1 && MoveForm1 && DirBrowseDlg && YesToAllDialog);
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "PropertiesForm", "ViewAttributesForm", "CreateDirForm", "RunDlg", "YesToAllDialog",
                       "FormatForm", "SearchProgForm", "SrchForm", "DirBrowseDlg", "CopyForm1", "MoveForm1",
                       "AssocDlg", "CopyDiskForm", "ConfirmOptsForm", "VolumeLabelForm", "AboutBox",
                       "DiskProgForm", "FormatProgForm", "InsertDiskForm", "EjectDiskForm", "NewDiskImageForm"}));
  // One pointer that is still set makes the whole expression true, so all six have to be null
  // again.
  EXPECT_FALSE(CopyForm1 || AboutBox || PropertiesForm || SrchForm || AssocDlg || EjectDiskForm)
      << "the dialogs go with the window";
}

TEST_F(MainWindowTest, AboutShowsTheAboutBoxAndExitCloses) {
  auto f = Start();
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);
  f->About1->trigger();
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].name, "AboutBox");
  EXPECT_EQ(script.Asked()[0].caption, "About");
  ClickRow(f->BrowsePanel1->List(1), 0);
  f->Exit1->trigger();
  EXPECT_FALSE(f->isVisible());
  // The form object still lives here, as f owns it: closing, not destruction, has emptied the
  // list.
  EXPECT_EQ(f->BrowsePanel1->List(1)->Count(), 0) << "closing frees the lists' entries";
}

}  // namespace

// The browse panel with its real lists, offscreen: selections by mouse,
// navigation, scrolling, the details view and refreshing.
#include "browse/browse_panel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTest>
#include <fstream>
#include <memory>

#include "browse/panel_report.h"
#include "platform/dos/dos_system.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "platform/fat/image_tools.h"
#include "support/locked_file_system.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

// Each test clicks in the real lists or calls the panel directly, then compares three views of the
// result: the reports collected from OnNewPath, the entries of the lists and the panel's own
// fields. A temporary directory stands in as drive C:, so files written there are what the columns
// read. List 1 holds the drives, list 2 the root, and each deeper directory fills the next list.
// Selecting a directory fills the list to its right, while a file or a multiple selection leaves
// the later lists empty.
class BrowsePanelTest : public ::testing::Test {
 protected:
  // Preference is a global that must exist for the panel's whole life, so it is made first. The
  // tree is written before the window is shown, so that the first click on the drive finds it
  // complete.
  void SetUp() override {
    Preference = new TPreference;
    dir_.MakeDir("docs/letters/old");
    dir_.MakeDir("src");
    dir_.WriteFile("docs/a.txt", "a");
    dir_.WriteFile("docs/b.txt", "bb");
    dir_.WriteFile("docs/letters/dear.txt", "x");
    dir_.WriteFile("readme", "r");
    dos_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(dir_.Path()));
    window_ = std::make_unique<QWidget>();
    window_->resize(900, 320);
    // The window is the panel's parent and destroys it, so this plain pointer must not be deleted
    // and dangles once window_ is reset.
    panel_ = new TBrowsePanel(window_.get());
    panel_->move(7, 0);
    panel_->OnNewPath = [this](const std::string& p, const std::string& m, int n, int left, IconKindType k,
                               int len) { reports_.push_back({p, m, n, left, k, len}); };
    window_->show();
    // Columns stand 154 pixels apart, so three of them with 13 extra pixels make a panel 475 wide.
    panel_->Layout(300, 3 * 154 + 13, 3);
  }
  // The window goes first because its panel may still use Preference while it is being destroyed.
  void TearDown() override {
    window_.reset();
    delete Preference;
    Preference = nullptr;
  }

  // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
  // list widget. The row has to be scrolled into view for the click to hit it. A failed ASSERT
  // here leaves only this helper; the test goes on.
  void Click(int list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    TColumnList* l = panel_->List(list);
    ASSERT_NE(l, nullptr);
    const QRect r = l->visualRect(l->model()->index(row, 0));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, mods, r.center());
  }
  int Row(int list, const std::string& text) { return panel_->FileList(list)->IndexOfEntry(text); }
  // The text is the entry as listed, so a directory needs its brackets: "[docs]", not "docs".
  void ClickEntry(int list, const std::string& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const int row = Row(list, text);
    ASSERT_GE(row, 0) << text << " not in list " << list;
    Click(list, row, mods);
  }
  // Copies the texts, so a result stays as it was when a later click refills the list.
  std::vector<std::string> Entries(int list) {
    std::vector<std::string> out;
    TBrowseList* l = panel_->FileList(list);
    for (int i = 0; i < l->Count(); ++i) out.push_back(l->EntryText(i));
    return out;
  }
  bool Shown(int list) { return !panel_->List(list)->isHidden(); }

  // Members are destroyed in reverse order, so the directory is removed only after the drive table
  // that points into it is gone.
  hvtest::TempDir dir_;
  std::unique_ptr<dos::ScopedDosSystem> dos_;
  std::unique_ptr<QWidget> window_;
  TBrowsePanel* panel_ = nullptr;
  std::vector<Report> reports_;
};

// Fatal mode aborts the whole run at the first broken model rule. The testers stay attached during
// the two clicks, so they also see what the models signal while selections change.
TEST_F(BrowsePanelTest, ModelsPassTheModelTester) {
  Click(1, 0);
  QAbstractItemModelTester driveTester(panel_->List(1)->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester fileTester(panel_->List(2)->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ClickEntry(2, "[docs]");
  ClickEntry(2, "[src]");
  EXPECT_EQ(Entries(2), (std::vector<std::string>{"[docs]", "[src]", "readme"}));
}

TEST_F(BrowsePanelTest, DriveClickFillsTheRootAndReportsTheDrive) {
  Click(1, 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].path, "C:");
  // Names are reported with a blank after each one. A drive selection has no name, which leaves
  // the single blank.
  EXPECT_EQ(reports_[0].names, " ");
  EXPECT_EQ(reports_[0].kind, ikDrive);
  // pathLength is the column that holds the selection: 1 for a drive, 2 for an entry of the root,
  // and so on.
  EXPECT_EQ(reports_[0].pathLength, 1);
  EXPECT_EQ(Entries(2), (std::vector<std::string>{"[docs]", "[src]", "readme"}));
  EXPECT_EQ(panel_->CurrentState.GetItemCount(), 3);
}

TEST_F(BrowsePanelTest, ClickingTheCurrentDriveAgainReReadsItsRoot) {
  Click(1, 0);
  ClickEntry(2, "[docs]");
  ASSERT_EQ(Entries(3).size(), 3u);
  // Written after the root was listed, so it can show up only if the second click reads the disk
  // again.
  dir_.WriteFile("new.txt", "n");
  Click(1, 0);
  EXPECT_EQ(reports_.back().kind, ikDrive) << "clicking the same drive reports it again";
  EXPECT_EQ(Entries(2), (std::vector<std::string>{"[docs]", "[src]", "new.txt", "readme"}));
  EXPECT_TRUE(Entries(3).empty()) << "columns after the root are emptied";
}

TEST_F(BrowsePanelTest, DirectoryFileAndMultipleSelections) {
  Click(1, 0);
  ClickEntry(2, "[docs]");
  // Below the drive the reported path ends in a backslash, so path and name can be joined
  // directly; for the drive itself it is the bare "C:".
  EXPECT_EQ(reports_.back().path, "C:\\");
  EXPECT_EQ(reports_.back().names, "[docs] ");
  EXPECT_EQ(reports_.back().kind, ikDirectory);
  EXPECT_EQ(Entries(3), (std::vector<std::string>{"[letters]", "a.txt", "b.txt"}));
  ClickEntry(3, "[letters]");
  EXPECT_EQ(reports_.back().path, "C:\\docs\\");
  // Column 4 must hold something here, or the later checks that it was emptied would prove
  // nothing.
  ASSERT_FALSE(Entries(4).empty());

  // A file, then a second entry with Ctrl: later columns are emptied.
  ClickEntry(3, "a.txt");
  EXPECT_EQ(reports_.back().kind, ikFile);
  EXPECT_TRUE(Entries(4).empty());
  ClickEntry(3, "[letters]", Qt::ControlModifier);
  EXPECT_EQ(reports_.back().kind, ikMultiple);
  EXPECT_EQ(reports_.back().numSelect, 2);
  EXPECT_EQ(reports_.back().names, "[letters] a.txt ") << "names in list order, directories bracketed";
  EXPECT_TRUE(Entries(4).empty());
  EXPECT_EQ(panel_->CurrentState.GetItemCount(), 3) << "the clicked column's count for several entries";
}

TEST_F(BrowsePanelTest, DirectoryInTheLastColumnScrollsOneColumnRight) {
  Click(1, 0);
  ClickEntry(2, "[docs]");
  EXPECT_EQ(panel_->ScrollPos, 0);
  ClickEntry(3, "[letters]");  // column 3 is the last visible one
  // Columns 1 to 3 were in view and the contents of [letters] need column 4, so the view moves by
  // 4 - 3 = 1.
  EXPECT_EQ(panel_->ScrollPos, 1);
  EXPECT_TRUE(panel_->List(1)->isHidden());
  EXPECT_TRUE(Shown(4));
  // With the drive list scrolled out, lists 2, 3 and 4 take the three places. The third starts two
  // steps of 154 plus a margin of 8 from the left, at 316.
  EXPECT_EQ(panel_->List(4)->x(), 2 * 154 + 8) << "list 4 now stands in the third column";
  EXPECT_EQ(reports_.back().newLeft, 1);
  EXPECT_EQ(Entries(4), (std::vector<std::string>{"[old]", "dear.txt"}));
}

TEST_F(BrowsePanelTest, DetailsViewDrawsTheContentsColumnWideAndHidesItsNeighbour) {
  Preference->ShowDetails = true;
  // Four columns are needed because the wide list takes the places of columns 3 and 4.
  panel_->Layout(300, 4 * 154 + 13, 4);
  Click(1, 0);
  ClickEntry(2, "[docs]");
  EXPECT_EQ(panel_->WideIndex, 3);
  // A list is 2 pixels narrower than its step: 154 - 2 = 152 when narrow, 2 * 154 - 2 = 306 when
  // wide.
  EXPECT_EQ(panel_->List(3)->width(), 306);
  EXPECT_TRUE(panel_->List(4)->isHidden()) << "the wide list covers the column after it";
  ClickEntry(3, "a.txt");
  EXPECT_EQ(panel_->WideIndex, 3) << "a file selection widens the clicked column";
  ClickEntry(2, "[src]");
  // [src] is in column 2, but it is a directory, so the wide column is the one with its contents.
  EXPECT_EQ(panel_->WideIndex, 3);
  EXPECT_EQ(panel_->List(2)->width(), 152);
  // A wide column that ends up last in view is drawn narrow.
  panel_->Layout(300, 3 * 154 + 13, 3);
  EXPECT_EQ(panel_->List(3)->width(), 152);
}

TEST_F(BrowsePanelTest, GoToPlacesTheSelectionAndKeepsTheScrollWhenAsked) {
  // Negative NewLeft: the selection's column ends at the right of the view.
  panel_->GoTo("C:\\docs\\letters\\", "[old] ", 1, 4, -1, true, false);
  // That is 2, which leaves columns 3 to 5 in view: the selection in column 4 and the contents of
  // [old] in column 5.
  EXPECT_EQ(panel_->ScrollPos, 4 - 3 + 1);
  EXPECT_EQ(reports_.back().path, "C:\\docs\\letters\\");
  EXPECT_EQ(reports_.back().kind, ikDirectory);
  EXPECT_EQ(panel_->FileList(4)->GetSelectedName(), "[old]");
  EXPECT_EQ(Entries(2), (std::vector<std::string>{"[docs]", "[src]", "readme"}));
  // The directories along the path are selected too, each in its parent's list, as if they had
  // been clicked one by one.
  EXPECT_TRUE(panel_->FileList(3)->Selected(Row(3, "[letters]")));

  // UseLeft false keeps the scroll position of the last report.
  panel_->GoTo("C:\\docs\\", "a.txt ", 1, 3, 0, false, false);
  // The NewLeft of 0 is ignored here; the 2 comes from the GoTo before.
  EXPECT_EQ(panel_->ScrollPos, 2);
  EXPECT_EQ(reports_.back().kind, ikFile);

  // A path that does not exist does nothing.
  const std::size_t before = reports_.size();
  panel_->GoTo("C:\\nowhere\\", "x ", 1, 3, -1, true, false);
  EXPECT_EQ(reports_.size(), before);
}

TEST_F(BrowsePanelTest, RefreshAndReselectFollowTheDisk) {
  Click(1, 0);
  ClickEntry(2, "[docs]");
  ClickEntry(3, "b.txt");
  dir_.WriteFile("docs/c.txt", "c");
  // A refresh reads its column's directory, wherever the current one is,
  // and leaves that where it was.
  dos::ChDir("C:\\src");
  panel_->RefreshDirectory("C:\\docs\\");
  EXPECT_EQ(Entries(3), (std::vector<std::string>{"[letters]", "a.txt", "b.txt", "c.txt"}));
  EXPECT_TRUE(panel_->FileList(3)->Selected(Row(3, "b.txt"))) << "the selection survives a refresh";
  EXPECT_EQ(dos::GetDir(0), "C:\\src");

  // The selected file vanishes: its directory is selected instead, as a click would.
  std::filesystem::remove(dir_ / "docs/b.txt");
  // The path is accepted without its closing backslash as well as with it, as in the call above.
  panel_->RefreshDirectory("C:\\docs");
  EXPECT_EQ(reports_.back().names, "[docs] ");
  // The selection has moved from column 3 to [docs] in column 2. Column 3 still lists the
  // directory, so a.txt can be clicked next.
  EXPECT_EQ(reports_.back().pathLength, 2);

  // Reselect after a rename picks the new name.
  ClickEntry(3, "a.txt");
  std::filesystem::rename(dir_ / "docs/a.txt", dir_ / "docs/z.txt");
  // The list was read before the rename, so the new name can be found only after the column is
  // read again.
  panel_->Reselect("z.txt ", 1);
  EXPECT_EQ(panel_->FileList(3)->GetSelectedName(), "z.txt");
  EXPECT_EQ(panel_->CurrentState.GetNames(), "z.txt ");
}

TEST_F(BrowsePanelTest, ViewOptionsReorderAndFilterTheShownPath) {
  Click(1, 0);
  ClickEntry(2, "[docs]");
  Preference->ListOrder = 1;
  Preference->FileMask = "b*.*";
  panel_->ApplyViewOptions(true);
  // Order 1 puts files before directories here, and the mask drops a.txt. Directories are exempt
  // from the mask: [letters] stays although it does not match.
  EXPECT_EQ(Entries(3), (std::vector<std::string>{"b.txt", "[letters]"}));
  EXPECT_EQ(Entries(2), (std::vector<std::string>{"[docs]", "[src]"})) << "readme does not match b*.*";
  EXPECT_TRUE(panel_->FileList(2)->Selected(Row(2, "[docs]")));
}

TEST_F(BrowsePanelTest, DirectoryGoneLeavesItsColumnEmpty) {
  Click(1, 0);
  const std::size_t before = reports_.size();
  // The root was listed before the removal, so column 2 still offers [src] for the click.
  std::filesystem::remove_all(dir_ / "src");
  ClickEntry(2, "[src]");
  EXPECT_EQ(reports_.size(), before + 1) << "a directory gone is reported and its column stays empty";
  EXPECT_TRUE(Entries(3).empty());
}

// A directory that cannot be read is no empty directory: the panel's
// count is the error, which the information bar shows.
TEST_F(BrowsePanelTest, AnUnreadableDirectoryReportsItsErrorInsteadOfACount) {
  // The file makes sure the directory is not really empty, so an empty column can only come from
  // the failed read.
  dir_.WriteFile("locked/secret.txt", "s");
  dos::DriveTable t;
  t.Add({'C', dos::DriveKind::Fixed, dir_.Path(), 0, "", false}, std::make_unique<hvtest::LockedDirectories>(dir_.Path()));
  dos::ScopedDosSystem locked(std::move(t));
  Click(1, 0);
  ClickEntry(2, "[locked]");
  EXPECT_TRUE(Entries(3).empty());
  // The error code is stored negated, which keeps it apart from a real count, since that is never
  // below zero.
  EXPECT_EQ(panel_->CurrentState.GetItemCount(), -dos::deAccessDenied);
  ClickEntry(2, "[docs]");
  // The error does not stick: the next readable directory sets an ordinary count again.
  EXPECT_EQ(panel_->CurrentState.GetItemCount(), 3);
}

// A settings record's column and scroll position beyond what its path can
// have (a damaged file) are kept to the path's columns, also when saved again.
TEST_F(BrowsePanelTest, ARecordsColumnAndScrollAreKeptToItsPath) {
  const std::string file = dir_ / "holmvale.ini";
  {
    TIniFile ini(file);
    ini.OpenWrite();
    ini.IniRec = {};
    ini.IniRec.Int1 = 32767;
    ini.IniRec.Int2 = 32767;
    ini.IniRec.Int3 = 7;
    ini.IniRec.Int4 = 1;
    ini.IniRec.Str1 = std::string("C:\\docs\\");
    ini.IniRec.Int6 = 1;
    ini.WriteRec();
    WriteTextChunks(ini, "a.txt ");
    ini.CloseFile();
  }
  TIniFile ini(file);
  ini.OpenRead();
  panel_->LoadState(ini);
  ini.CloseFile();
  // A huge column in the record must not make the panel grow a list for each column up to it.
  EXPECT_LE(panel_->ListCount, 6);
  EXPECT_LE(panel_->CurrentState.GetListIndex(), 3);
  EXPECT_LE(panel_->CurrentState.GetScrollPos(), 3);
}

}  // namespace

namespace {

// An empty floppy drive, and a directory whose clusters cannot be read,
// list nothing and raise no box.
TEST(BrowsePanelRecovery, EmptyDrivesAndUnreadableDirectoriesListNothingQuietly) {
  Preference = new TPreference;
  hvtest::TempDir c;
  const std::string image = c / "broken.img";
  ASSERT_TRUE(hvtest::MakeImage(image, 1440));
  ASSERT_EQ(hvtest::RunTool({"mmd", "-i", image, "::/SUB"}), 0);
  {
    // SUB is the root directory's first entry (after the boot sector and two
    // FATs of nine sectors); point its first cluster beyond the disk.
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    // Sector 0 is the boot sector and the FATs fill sectors 1 to 18, so the root directory starts
    // at sector 19. Byte 26 of a directory entry begins its first cluster number, which gives
    // offset 19 * 512 + 26 = 9754.
    f.seekp(19 * 512 + 26);
    // The low byte comes first, so this is cluster 0x0FF0, or 4080; a 1440 KB disk has fewer than
    // 2900 clusters.
    const char cluster[2] = {char(0xF0), 0x0F};
    f.write(cluster, 2);
  }
  dos::DriveTable t = hvtest::TableWithC(c.Path());
  t.Add({'A', dos::DriveKind::Floppy, "", 4, image, false});
  t.Add({'B', dos::DriveKind::Floppy, "", 4, "", false});
  dos::ScopedDosSystem sys(std::move(t));
  hvtest::ModalScript noQuestions;
  QWidget window;
  window.resize(900, 320);
  auto* panel = new TBrowsePanel(&window);
  std::vector<std::string> paths;
  panel->OnNewPath = [&](const std::string& p, const std::string& m, int, int, IconKindType, int) {
    // Path and names are joined into one string, so the drive "B:" with its blank name becomes "B:
    // ".
    paths.push_back(p + m);
  };
  window.show();
  panel->Layout(300, 3 * 154 + 13, 3);
  TDriveList* drives = panel->DriveList();
  auto rowOf = [&](const std::string& text) {
    for (int i = 0; i < drives->Count(); ++i)
      if (drives->EntryText(i) == text) return i;
    return -1;
  };
  auto click = [](TColumnList* list, int row) {
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 0)).center());
  };
  click(drives, rowOf("B:"));
  EXPECT_EQ(paths, std::vector<std::string>{"B: "});
  EXPECT_EQ(panel->FileList(2)->Count(), 0);
  click(drives, rowOf("A:"));
  // Only SUB's own clusters are damaged, so the root of A: still lists it, in lower case.
  ASSERT_GE(panel->FileList(2)->IndexOfEntry("[sub]"), 0);
  click(panel->List(2), panel->FileList(2)->IndexOfEntry("[sub]"));
  EXPECT_EQ(paths, (std::vector<std::string>{"B: ", "A: ", "A:\\[sub] "}));
  EXPECT_EQ(panel->FileList(3)->Count(), 0);
  delete Preference;
  Preference = nullptr;
}

}  // namespace

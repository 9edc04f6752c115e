// The columns in view follow changes that other programs make on the disk:
// host directories through the kernel's notifications, floppy images
// through their change stamp; bursts re-read a column once, and the
// selection and the scroll position stay.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <memory>

#include "browse/browse_panel.h"
#include "browse/panel_report.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/fat/image_tools.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"

namespace {

// Files are changed behind the panel's back, directly in the temporary directory or inside the
// floppy image, and the tests check what the columns then show. The panel announces a changed
// directory through OnDirChanged; the handler set here records it and has the panel refresh it.
// Host notifications arrive through the event loop, so those tests wait with qWaitFor, while the
// floppy image is checked by calling PollChanges.
class DirectoryWatchTest : public PanelFixture {
 protected:
  // The image must exist before the drive table names it, and the panel exists only after
  // StartPanel, so the handler is attached last.
  void SetUp() override {
    PanelFixture::SetUp();
    for (int i = 0; i < 60; ++i) dir_.WriteFile("many/f" + std::to_string(100 + i), "");
    dir_.MakeDir("docs/letters");
    dir_.WriteFile("docs/a.txt", "a");
    image_ = dir_ / "floppy.img";
    ASSERT_TRUE(hvtest::MakeImage(image_, 1440));
    dos::DriveTable t = hvtest::TableWithC(dir_.Path());
    t.Add({'A', dos::DriveKind::Floppy, "", 4, image_, false});
    StartPanel(std::move(t), 3);
    panel_->OnDirChanged = [this](const std::string& d) {
      changed_.push_back(d);
      panel_->RefreshDirectory(d);
    };
  }
  // Compares the exact text: a directory is announced without a closing backslash ("C:\many"), but
  // a root keeps it ("A:\").
  int Count(const std::string& dir) {
    return int(std::count(changed_.begin(), changed_.end(), dir));
  }

  std::string image_;
  std::vector<std::string> changed_;
};

TEST_F(DirectoryWatchTest, ABurstOfChangesReReadsTheColumnOnceKeepingSelectionAndScroll) {
  panel_->GoTo("C:\\many\\", "f150 ", 1, 3, -1, true, false);
  TBrowseList* list = panel_->FileList(3);
  ASSERT_EQ(list->Count(), 60);
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 10) << "the fixture needs a list that scrolls";
  // Halfway down, so that a jump to either end of the list would be noticed.
  bar->setValue(bar->maximum() / 2);
  const int scrolled = bar->value();
  const std::size_t reportsBefore = reports_.size();

  // Another program writes twenty files at once, sorting after the selection.
  for (int i = 0; i < 20; ++i) dir_.WriteFile("many/z" + std::to_string(i), "new");
  // 60 files from the fixture and 20 new ones. The wait runs the event loop and ends as soon as
  // the count is right, so the 5 seconds are only the limit.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->Count() == 80; }, 5000)) << list->Count();
  EXPECT_LE(Count("C:\\many"), 2) << "the burst is read once (twice when it outlasts a second)";
  EXPECT_EQ(list->GetSelectedName(), "f150");
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_EQ(bar->value(), scrolled) << "the list stays where it was scrolled to";
  EXPECT_EQ(reports_.size(), reportsBefore) << "the selection is unchanged, so nothing new is reported";

  // The selected file goes away: its directory is selected, as a click would.
  std::filesystem::remove(dir_ / "many/f150");
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->Count() == 79; }, 5000));
  // The selection moves from column 3 to [many] in column 2, while the scroll position stays at 1.
  EXPECT_EQ(reports_.back(), (Report{"C:\\", "[many] ", 1, 1, ikDirectory, 2}));
}

TEST_F(DirectoryWatchTest, OnlyTheColumnsInViewAreWatchedAndARemovedDirectoryIsSeenFromItsParent) {
  panel_->GoTo("C:\\docs\\", "[letters] ", 1, 3, -1, true, false);
  ASSERT_EQ(panel_->ScrollPos, 1);
  // At scroll position 1, columns 2 to 4 are in view, showing the root, docs and letters.
  EXPECT_EQ(panel_->WatchedDirectories(), (std::vector<std::string>{"C:\\", "C:\\docs", "C:\\docs\\letters"}));
  panel_->ScrollTo(2);
  // Column 2 has left the view, and the root's watch with it. Column 5 has come in, but shows no
  // directory to watch.
  EXPECT_EQ(panel_->WatchedDirectories(), (std::vector<std::string>{"C:\\docs", "C:\\docs\\letters"}));

  // The open directory is removed by another program: the column it was
  // selected in re-reads and selects its own directory instead.
  std::filesystem::remove_all(dir_ / "docs/letters");
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->FileList(3)->IndexOfEntry("[letters]") < 0; }, 5000));
  EXPECT_EQ(reports_.back().path, "C:\\");
  EXPECT_EQ(reports_.back().names, "[docs] ");
  // The column of the removed directory is emptied too, so no stale entries remain to be clicked.
  EXPECT_EQ(panel_->FileList(4)->Count(), 0);
}

TEST_F(DirectoryWatchTest, AFloppyImageChangedOutsideIsSeenAtTheNextPoll) {
  panel_->GoTo("A:", " ", 1, 1, -1, true, false);
  ASSERT_EQ(panel_->FileList(2)->Count(), 0);
  // Nothing has touched the image yet, so this poll must stay silent; otherwise every poll would
  // re-read the floppy.
  panel_->PollChanges();
  EXPECT_TRUE(changed_.empty()) << "an unchanged image re-reads nothing";
  const std::string file = dir_.WriteFile("outside.txt", "from mtools");
  // mcopy writes straight into the image file, so the panel can learn of the new file only from
  // the image itself.
  ASSERT_EQ(hvtest::RunTool({"mcopy", "-i", image_, file, "::/OUTSIDE.TXT"}), 0);
  panel_->PollChanges();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->FileList(2)->Count() == 1; }, 5000));
  EXPECT_EQ(panel_->FileList(2)->EntryText(0), "outside.txt");
  EXPECT_EQ(Count("A:\\"), 1);
}

TEST_F(DirectoryWatchTest, ADirectoryWithAnAwkwardNameIsWatchedToo) {
  const std::string awkward = "odd name 100% [x]";
  dir_.WriteFile(awkward + "/first.txt", "1");
  panel_->GoTo("C:", " ", 1, 1, -1, true, false);
  std::string entry;
  for (int i = 0; i < panel_->FileList(2)->Count(); ++i)
    if (panel_->FileList(2)->EntryText(i).find("odd") != std::string::npos) entry = panel_->FileList(2)->EntryText(i);
  // The entry's text may differ from the host name, so it is looked up by the part "odd" and then
  // passed to GoTo as the list shows it.
  ASSERT_FALSE(entry.empty());
  panel_->GoTo("C:\\", entry + " ", 1, 2, -1, true, false);
  TBrowseList* list = panel_->FileList(3);
  ASSERT_EQ(list->Count(), 1);
  dir_.WriteFile(awkward + "/second\nline.txt", "2");
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->Count() == 2; }, 5000));
  // The line break cannot be expected to appear unchanged in the list, so the name is converted by
  // the same rules before the search.
  EXPECT_GE(list->IndexOfEntry(dos::NameToEntry("second\nline.txt", false)), 0);
}

TEST_F(DirectoryWatchTest, RefreshVisibleReReadsAtOnce) {
  panel_->GoTo("C:\\docs\\", "a.txt ", 1, 3, -1, true, false);
  dir_.WriteFile("docs/b.txt", "b");
  panel_->RefreshVisible();
  // Checked without waiting: no event loop has run since the file was written, so the new entry
  // must come from RefreshVisible itself and not from a notification.
  EXPECT_GE(panel_->FileList(3)->IndexOfEntry("b.txt"), 0);
  EXPECT_EQ(panel_->FileList(3)->GetSelectedName(), "a.txt");
}

}  // namespace

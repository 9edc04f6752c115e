/*
 * Drives a TScrollPanel2 on two temp drives and checks the row of icons it builds from a
 * selection: how many there are, what each stands for and where each sits. Tests call ShowPath
 * with a path, names, an entry count, a left column, a kind and a length, then compare the row
 * with geometry computed from FirstIndex. The scrolling tests act on the panel's ScrollBar and
 * expect FirstIndex, LastPos, the bar's value and the OnScroll report to agree. The fixture sets
 * the main form and the global Preference before it creates the panel and clears both afterwards.
 */
#include "icons/path_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include "icons/file_icon.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"

namespace {

// Names use the panel's own spelling: an entry ends in a space and a directory stands in brackets,
// as in "[windows] ", while a drive is a bare "C:" and Home has both strings empty.
struct Shown {
  std::string path, names;
  IconKindType kind;
};

// C: and D: on temp trees: C:\windows\system holds win.ini, C:\Program Files
// a long name; D: is empty.
class PathPanelTest : public ::testing::Test {
 protected:
  // The table is built from c_ and d_, so these two must stay declared before sys_; members are
  // constructed in declaration order.
  PathPanelTest() : sys_(MakeTable()) {
    window_.resize(1000, 200);
    vcl::Application::SetMainForm(&window_);
    Preference = &preference_;
    panel_ = new TScrollPanel2(&window_);
    // Six icons take 6 * 154 + 1 = 925 pixels, more than the longest row below needs, so a row
    // shown from column 0 fits until a test narrows it.
    panel_->SetRowWidth(Width(6));
  }
  // Runs before the members are destroyed, so neither global is left pointing at window_ or
  // preference_.
  ~PathPanelTest() override {
    Preference = nullptr;
    vcl::Application::SetMainForm(nullptr);
  }

  dos::DriveTable MakeTable() {
    c_.WriteFile("windows/system/win.ini", "[boot]");
    c_.WriteFile("windows/a.txt", "a");
    c_.WriteFile("windows/b.txt", "b");
    c_.MakeDir("Program Files/app");
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'D', dos::DriveKind::Fixed, d_.Path(), 0, "", false});
    return t;
  }

  // The row width that holds n icons.
  static int Width(int n) { return n * 154 + 1; }

  // The row holds exactly `row` as its visible icons, each in its place
  // with an arrow before it, and the last is the current one.
  void ExpectRow(const std::vector<Shown>& row) {
    // Icons count from 1, the vector from 0. With FirstIndex 0, icon 1 spans x = 28 to 128, arrow
    // 2 stands at 156 and icon 2 at 182.
    for (int i = 1; i <= int(row.size()); ++i) {
      const TFileIcon2* icon = panel_->Icon(i);
      ASSERT_NE(icon, nullptr) << i;
      const Shown& want = row[std::size_t(i - 1)];
      EXPECT_TRUE(icon->isVisibleTo(panel_)) << i;
      EXPECT_EQ(icon->GetPath(), want.path) << i;
      EXPECT_EQ(icon->GetNames(), want.names) << i;
      EXPECT_EQ(icon->GetKind(), want.kind) << i;
      EXPECT_EQ(icon->geometry(), QRect(154 * (i - panel_->FirstIndex) - 126, 7, 100, 52)) << i;
      // Icons 1 and 2 are Home and the drive, which can't be renamed even when the drive is the
      // selection; hence i > 2.
      EXPECT_EQ(icon->RenameAllowed, i == int(row.size()) && i > 2) << "only the selection may be renamed: " << i;
      if (i > 1) {
        ASSERT_NE(panel_->Arrow(i), nullptr) << i;
        EXPECT_TRUE(panel_->Arrow(i)->isVisibleTo(panel_)) << i;
        EXPECT_EQ(panel_->Arrow(i)->geometry(), QRect(154 * (i - 1 - panel_->FirstIndex) + 2, 28, 8, 10)) << i;
      }
    }
    EXPECT_EQ(panel_->CurrentIcon(), panel_->Icon(int(row.size())));
    // Icons of a longer earlier row may still exist, so whatever lies past the expected row must
    // be hidden. The loop relies on Icon returning null past the last one.
    for (int i = int(row.size()) + 1; panel_->Icon(i); ++i) {
      EXPECT_FALSE(panel_->Icon(i)->isVisibleTo(panel_)) << "a left-over icon shows: " << i;
      if (panel_->Arrow(i)) {
        EXPECT_FALSE(panel_->Arrow(i)->isVisibleTo(panel_)) << i;
      }
    }
  }

  hvtest::TempDir c_, d_;
  dos::ScopedDosSystem sys_;
  TPreference preference_;
  QWidget window_;
  TScrollPanel2* panel_;
};

TEST_F(PathPanelTest, ShowsHomeDriveDirectoriesAndTheSelection) {
  const Shown home{"", "", ikHome}, c{"", "C:", ikDrive}, windows{"C:\\", "[windows] ", ikDirectory};
  const Shown system{"C:\\windows\\", "[system] ", ikDirectory};
  struct Case {
    const char* what;
    std::string path, names;
    int count;
    IconKindType kind;
    // Counts the columns from the drive down to the selection; Home comes on top, so the row has
    // length + 1 icons.
    int length;
    std::vector<Shown> row;
    std::string current;  // the DOS layer's current directory afterwards
  };
  // The cases share one panel, so their order matters: the "d:" case follows a row of five and
  // must hide three icons. In names a space ends an entry, so a space inside one is written %20,
  // while paths keep it.
  const Case cases[] = {
      {"a file", "C:\\windows\\system\\", "win.ini ", 1, ikFile, 4,
       {home, c, windows, system, {"C:\\windows\\system\\", "win.ini ", ikFile}}, "C:\\windows\\system"},
      {"a drive after a longer row", "d:", " ", 1, ikDrive, 1, {home, {"", "D:", ikDrive}}, "D:\\"},
      {"a directory", "C:\\", "[windows] ", 1, ikDirectory, 2, {home, c, windows}, "C:\\"},
      {"several entries", "C:\\windows\\", "a.txt b.txt ", 2, ikMultiple, 3,
       {home, c, windows, {"C:\\windows\\", "a.txt b.txt ", ikMultiple}}, "C:\\windows"},
      {"a name with a space", "C:\\Program Files\\", "[app] ", 1, ikDirectory, 3,
       {home, c, {"C:\\", "[Program%20Files] ", ikDirectory}, {"C:\\Program Files\\", "[app] ", ikDirectory}},
       "C:\\Program Files"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    panel_->ShowPath(k.path, k.names, k.count, 0, k.kind, k.length);
    EXPECT_EQ(panel_->IconCount, int(k.row.size()));
    ExpectRow(k.row);
    EXPECT_EQ(sys_->GetDir(0), k.current) << "the selection's directory is made current";
  }
  // The last case left "[app] " selected; the label drops the brackets and the trailing space.
  EXPECT_EQ(panel_->Icon(4)->LabelText(), "app");
  panel_->ShowPath("C:\\windows\\", "a.txt b.txt ", 2, 0, ikMultiple, 3);
  EXPECT_EQ(panel_->Icon(4)->LabelText(), " 2 Items");
  EXPECT_EQ(panel_->Icon(1)->LabelText(), "Home ");
}

TEST_F(PathPanelTest, TheDetailsViewAddsAHiddenPlaceHolderAfterADirectory) {
  preference_.ShowDetails = true;
  panel_->ShowPath("C:\\windows\\", "[system] ", 1, 0, ikDirectory, 3);
  EXPECT_EQ(panel_->IconCount, 5);
  // Listing four icons of five makes ExpectRow also check that the fifth is hidden and that icon 4
  // stays the current one.
  ExpectRow({{"", "", ikHome}, {"", "C:", ikDrive}, {"C:\\", "[windows] ", ikDirectory},
             {"C:\\windows\\", "[system] ", ikDirectory}});
  const TFileIcon2* holder = panel_->Icon(5);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetKind(), ikBlank);
  EXPECT_EQ(holder->GetNumSelect(), 0);
  EXPECT_EQ(holder->x(), 154 * 5 - 126) << "it stands above the wide column's second half";

  panel_->ShowPath("C:\\windows\\", "a.txt ", 1, 0, ikFile, 3);
  EXPECT_EQ(panel_->IconCount, 4) << "a file takes no place-holder";
  preference_.ShowDetails = false;
  panel_->ShowPath("C:\\windows\\", "[system] ", 1, 0, ikDirectory, 3);
  EXPECT_EQ(panel_->IconCount, 4);
}

TEST_F(PathPanelTest, IconsReportClicksAndDirectoryUpdatesButHomeDoesNot) {
  std::vector<std::string> clicks, updates;
  // With the sender check inside the handler, a click reported by Home would fail here as well as
  // in the list below.
  panel_->OnIconClick = [&](QObject* sender, const std::string& path, const std::string& selected) {
    EXPECT_EQ(sender, panel_->Icon(3));
    clicks.push_back(path + "|" + selected);
  };
  // Updates arrive with the panel as sender, whereas clicks carry the icon itself.
  panel_->OnDirUpdate = [&](QObject* sender, const std::string& dir) {
    EXPECT_EQ(sender, panel_);
    updates.push_back(dir);
  };
  panel_->ShowPath("C:\\windows\\", "a.txt ", 1, 0, ikFile, 3);
  panel_->Icon(1)->Click();
  panel_->Icon(3)->Click();
  panel_->Icon(3)->FireDirUpdate("C:\\windows\\");
  EXPECT_EQ(clicks, std::vector<std::string>{"C:\\|[windows] "});
  EXPECT_EQ(updates, std::vector<std::string>{"C:\\windows\\"});
}

TEST_F(PathPanelTest, HandsItsPicturesToEveryIcon) {
  const TScrollPanel2& p = *panel_;
  // Copies of one pixmap share a cache key, so this compares identity and not pixels. UnknIco
  // serves two entries, 2 and 5.
  const QPixmap* expected[TFileIcon2::kPictures] = {
      &p.DriveIco, &p.DirIco,     &p.UnknIco,     &p.WorldIco,      &p.MultiIco,
      &p.UnknIco,  &p.ExeIco,     &p.GhostIco,    &p.FloppyIco,     &p.CDROMIco,
      &p.NetDriveIco, &p.OpenDirIco, &p.OpenHDriveIco, &p.OpenFloppyIco, &p.OpenNetDriveIco};
  for (int i = 0; i < TFileIcon2::kPictures; ++i)
    EXPECT_EQ(TFileIcon2::PictureTable(i).cacheKey(), expected[i]->cacheKey()) << i;
  // ShowPath has not run in this test, so the Home icon must exist as soon as the panel is built.
  EXPECT_EQ(panel_->Icon(1)->Picture().cacheKey(), p.WorldIco.cacheKey());
}

// Each step either triggers an action of the bar or releases its thumb at a position.
struct ScrollStep {
  int action;  // a QAbstractSlider action, or -1: thumb released at `thumb`
  int thumb;
  TScrollCode code;
  int first;  // FirstIndex afterwards, which OnScroll must report
  bool barShown;
};

TEST_F(PathPanelTest, TheScrollBarMovesTheRowInStepWithTheBrowsePanel) {
  using A = QAbstractSlider;
  struct Case {
    const char* what;
    // The row has length + 1 icons, rowIcons of them fit, and newLeft is the column ShowPath
    // starts from.
    int rowIcons, length, newLeft;
    std::vector<ScrollStep> steps;
  };
  // Five icons with two in view leave 5 - 2 = 3 as the furthest first column, and a page moves one
  // column just as a line does. A step against either end changes nothing but is still reported:
  // line down at 3 gives scLineDown with 3.
  const Case cases[] = {
      {"five icons, two fit", 2, 4, 0,
       {{A::SliderSingleStepAdd, 0, scLineDown, 1, true},
        {A::SliderSingleStepSub, 0, scLineUp, 0, true},
        {A::SliderSingleStepSub, 0, scLineUp, 0, true},
        {A::SliderPageStepAdd, 0, scPageDown, 1, true},
        {-1, 3, scPosition, 3, true},
        {A::SliderSingleStepAdd, 0, scLineDown, 3, true},
        {A::SliderPageStepSub, 0, scPageUp, 2, true},
        {A::SliderSingleStepSub, 0, scLineUp, 1, true}}},
      // Scrolled past the row's end: stepping back shrinks the bar until it goes.
      {"two icons scrolled one column", 2, 1, 1, {{A::SliderSingleStepSub, 0, scLineUp, 0, false}}},
      {"three icons scrolled two columns", 2, 2, 2,
       {{A::SliderSingleStepSub, 0, scLineUp, 1, true}, {A::SliderPageStepSub, 0, scPageUp, 0, true}}},
  };
  // Indexed by length - 1, so a case needs a length from 1 to 4.
  const std::pair<std::string, std::string> selection[] = {
      {"d:", " "}, {"C:\\", "[windows] "}, {"C:\\windows\\", "[system] "}, {"C:\\windows\\system\\", "win.ini "}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    panel_->SetRowWidth(Width(k.rowIcons));
    const auto& [path, names] = selection[std::size_t(k.length - 1)];
    panel_->ShowPath(path, names, 1, k.newLeft, k.length == 1 ? ikDrive : names[0] == '[' ? ikDirectory : ikFile,
                     k.length);
    ASSERT_TRUE(panel_->ScrollBar->isVisibleTo(panel_));
    std::vector<std::pair<TScrollCode, int>> reported;
    panel_->OnScroll = [&](QObject* sender, TScrollCode code, int& pos) {
      EXPECT_EQ(sender, panel_);
      reported.emplace_back(code, pos);
    };
    for (const ScrollStep& s : k.steps) {
      reported.clear();
      if (s.action >= 0) {
        panel_->ScrollBar->triggerAction(A::SliderAction(s.action));
      } else {
        // The thumb is pressed, moved and let go; the row follows only on the release.
        panel_->ScrollBar->setSliderDown(true);
        panel_->ScrollBar->setSliderPosition(s.thumb);
        EXPECT_TRUE(reported.empty()) << "dragging the thumb moves nothing";
        panel_->ScrollBar->setSliderDown(false);
      }
      SCOPED_TRACE(testing::Message() << "code " << s.code);
      EXPECT_EQ(panel_->FirstIndex, s.first);
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0], std::make_pair(s.code, s.first)) << "the browse panel is told the new first column";
      EXPECT_EQ(panel_->ScrollBar->value(), s.first);
      EXPECT_EQ(panel_->LastPos, s.first);
      EXPECT_EQ(panel_->ScrollBar->isVisibleTo(panel_), s.barShown);
      // Columns scrolled off go to negative x: with FirstIndex 1, icon 1 stands at -126 and icon 2
      // takes over x = 28.
      for (int i = 1; i <= panel_->IconCount; ++i)
        EXPECT_EQ(panel_->Icon(i)->x(), 154 * (i - s.first) - 126) << "icon " << i;
    }
    // The handler refers to this pass's reported vector, so it must be gone before the next pass
    // calls ShowPath.
    panel_->OnScroll = nullptr;
  }
}

TEST_F(PathPanelTest, TheScrollBarShowsOnlyWhenTheRowDoesNotFit) {
  panel_->ShowPath("C:\\windows\\system\\", "win.ini ", 1, 0, ikFile, 4);
  EXPECT_FALSE(panel_->ScrollBar->isVisibleTo(panel_)) << "five icons in a row of six";
  panel_->SetRowWidth(Width(3));
  EXPECT_TRUE(panel_->ScrollBar->isVisibleTo(panel_));
  EXPECT_EQ(panel_->ScrollBar->maximum(), 2);
  EXPECT_EQ(panel_->ScrollBar->value(), 0);
  // By width alone, four places for five icons would give a maximum of 1; starting at column 2
  // raises it to 2.
  panel_->ShowPath("C:\\windows\\system\\", "win.ini ", 1, 2, ikFile, 4);
  panel_->SetRowWidth(Width(4));
  EXPECT_EQ(panel_->ScrollBar->maximum(), 2) << "scrolled two columns, the bar keeps its place";
  EXPECT_EQ(panel_->ScrollBar->value(), 2);
  // Three icons shown from column 0 fit the row of four, so no reason for the bar is left.
  panel_->ShowPath("C:\\", "[windows] ", 1, 0, ikDirectory, 2);
  EXPECT_FALSE(panel_->ScrollBar->isVisibleTo(panel_));
}

}  // namespace

// The columns by keyboard, offscreen with real key events: every selection
// a key makes is reported exactly as a click on the same entry would be.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "browse/browse_panel.h"
#include "browse/panel_report.h"
#include "platform/dos/dos_system.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"

namespace {

class ColumnKeysTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    dir_.MakeDir("docs/letters/old");
    dir_.WriteFile("docs/a.txt", "a");
    dir_.WriteFile("docs/letters/dear.txt", "x");
    for (const char* n : {"alpha.txt", "alpine", "alps.doc", "Alto", "beta"}) dir_.WriteFile(std::string("names/") + n, "");
    for (int i = 0; i < 40; ++i) dir_.WriteFile("many/f" + std::to_string(100 + i), "");
    StartPanel(hvtest::TableWithC(dir_.Path()), 3);
    for (int i = 1; i <= panel_->ListCount; ++i) panel_->List(i)->TypeAheadClock = [this] { return now_; };
    panel_->DriveList()->setFocus();
  }

  // Keys go where the focus is, as on a real keyboard.
  TColumnList* Focused() { return qobject_cast<TColumnList*>(window_->focusWidget()); }
  void Key(Qt::Key key) {
    TColumnList* list = Focused();
    ASSERT_NE(list, nullptr) << "no column has the focus";
    QTest::keyClick(list, key);
  }
  void Type(const std::string& letters) {
    TColumnList* list = Focused();
    ASSERT_NE(list, nullptr);
    for (char c : letters) QTest::keyClicks(list, QString(QChar(c)));
  }
  int FocusedColumn() { return Focused() ? Focused()->ColumnIndex : 0; }
  std::string Caret(int column) {
    TBrowseList* l = panel_->FileList(column);
    return l->ItemIndex() < 0 ? "" : l->EntryText(l->ItemIndex());
  }

  // Clicks the entry the keys selected and checks that the click reports
  // what the key did.
  void ExpectSameAsClick() {
    ASSERT_FALSE(reports_.empty());
    const Report byKey = reports_.back();
    TColumnList* list = panel_->List(byKey.pathLength);
    const int row = list->ItemIndex();
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 0)).center());
    EXPECT_EQ(reports_.back(), byKey) << "a click on the same entry reports otherwise";
  }

  qint64 now_ = 100000;
};

TEST_F(ColumnKeysTest, RightWalksIntoTheTreeAndLeftComesBackOut) {
  Key(Qt::Key_Down);
  EXPECT_EQ(reports_.back(), (Report{"C:", " ", 1, 0, ikDrive, 1}));
  ExpectSameAsClick();

  Key(Qt::Key_Right);
  EXPECT_EQ(FocusedColumn(), 2);
  EXPECT_EQ(reports_.back(), (Report{"C:\\", "[docs] ", 1, 0, ikDirectory, 2}));
  ExpectSameAsClick();

  Key(Qt::Key_Right);  // [letters] stands in the last visible column: the row scrolls
  EXPECT_EQ(FocusedColumn(), 3);
  EXPECT_EQ(reports_.back(), (Report{"C:\\docs\\", "[letters] ", 1, 1, ikDirectory, 3}));
  EXPECT_EQ(panel_->ScrollPos, 1);
  ExpectSameAsClick();

  Key(Qt::Key_Right);
  Key(Qt::Key_Down);
  EXPECT_EQ(reports_.back(), (Report{"C:\\docs\\letters\\", "dear.txt ", 1, 2, ikFile, 4}));
  ExpectSameAsClick();

  // Right on a file, and on an empty directory, does nothing.
  std::size_t before = reports_.size();
  Key(Qt::Key_Right);
  EXPECT_EQ(reports_.size(), before);
  EXPECT_EQ(FocusedColumn(), 4);
  Key(Qt::Key_Up);
  ASSERT_EQ(reports_.back().names, "[old] ");
  before = reports_.size();
  Key(Qt::Key_Right);
  EXPECT_EQ(reports_.size(), before);
  EXPECT_EQ(FocusedColumn(), 4);

  Key(Qt::Key_Left);
  EXPECT_EQ(FocusedColumn(), 3);
  EXPECT_EQ(reports_.back().names, "[letters] ") << "the column on the left keeps its selection";
  EXPECT_EQ(reports_.back().path, "C:\\docs\\");
  ExpectSameAsClick();
  Key(Qt::Key_Backspace);
  EXPECT_EQ(FocusedColumn(), 2);
  EXPECT_EQ(reports_.back().names, "[docs] ");
  ExpectSameAsClick();
  Key(Qt::Key_Left);  // the drive list had scrolled out of view: it comes back
  EXPECT_EQ(FocusedColumn(), 1);
  EXPECT_EQ(panel_->ScrollPos, 0);
  EXPECT_FALSE(panel_->DriveList()->isHidden());
  EXPECT_EQ(reports_.back(), (Report{"C:", " ", 1, 0, ikDrive, 1}));

  before = reports_.size();
  Key(Qt::Key_Left);  // nothing left of the drive list
  EXPECT_EQ(reports_.size(), before);
  EXPECT_EQ(FocusedColumn(), 1);
}

TEST_F(ColumnKeysTest, TheArrowsWalkTheDetailsViewAsClicksDo) {
  Preference->ShowDetails = true;
  Key(Qt::Key_Down);
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left}) {
    Key(key);
    ExpectSameAsClick();
  }
  EXPECT_EQ(FocusedColumn(), 2);
  EXPECT_EQ(reports_.back().names, "[docs] ");
  EXPECT_EQ(panel_->WideIndex, 3) << "the column that shows the directory is the wide one";
  EXPECT_EQ(panel_->List(3)->width(), 306);
}

TEST_F(ColumnKeysTest, HomeEndAndPagesMoveWithinTheFocusedColumn) {
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  const int many = panel_->FileList(2)->IndexOfEntry("[many]");
  ASSERT_GE(many, 0);
  for (int i = 0; i < many; ++i) Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  ASSERT_EQ(FocusedColumn(), 3);
  EXPECT_EQ(Caret(3), "f100");

  Key(Qt::Key_End);
  EXPECT_EQ(reports_.back().names, "f139 ");
  ExpectSameAsClick();
  Key(Qt::Key_Home);
  EXPECT_EQ(reports_.back().names, "f100 ");
  ExpectSameAsClick();
  Key(Qt::Key_PageDown);
  const int page = panel_->FileList(3)->ItemIndex();
  EXPECT_GT(page, 1) << "a page is more than one entry";
  EXPECT_EQ(reports_.back().names, Caret(3) + " ");
  ExpectSameAsClick();
  Key(Qt::Key_PageDown);
  EXPECT_GT(panel_->FileList(3)->ItemIndex(), page);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(panel_->FileList(3)->ItemIndex(), page);
  ExpectSameAsClick();
}

TEST_F(ColumnKeysTest, TypeAheadFindsTheNextNameStartingWithWhatWasTypedWithinASecond) {
  Key(Qt::Key_Down);
  Key(Qt::Key_Right);
  Type("n");  // [names]
  ASSERT_EQ(reports_.back().names, "[names] ");
  Key(Qt::Key_Right);
  ASSERT_EQ(FocusedColumn(), 3);
  ASSERT_EQ(Caret(3), "alpha.txt");

  now_ += 2000;
  Type("alps");  // letters within the second add up
  EXPECT_EQ(Caret(3), "alps.doc");
  EXPECT_EQ(reports_.back().names, "alps.doc ");
  ExpectSameAsClick();

  now_ += 1001;  // a pause starts a new name; case is ignored
  Type("a");
  EXPECT_EQ(Caret(3), "Alto");
  Type("a");  // the same letter again steps on, round to the top
  EXPECT_EQ(Caret(3), "alpha.txt");
  ExpectSameAsClick();

  now_ += 1001;
  Type("b");
  EXPECT_EQ(Caret(3), "beta");
  const std::size_t before = reports_.size();
  Type("z");  // "bz" names nothing: the selection stays
  EXPECT_EQ(Caret(3), "beta");
  EXPECT_EQ(reports_.size(), before);
  now_ += 1001;
  Type("AL");
  EXPECT_EQ(Caret(3), "alpha.txt") << "a new prefix searches from the entry after the caret, round the list";
  EXPECT_EQ(panel_->FileList(3)->SelCount(), 1);
}

// The focus rectangle around the caret entry, in both views.
TEST_F(ColumnKeysTest, TheFocusedColumnDrawsItsFocusRectangle) {
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  Key(Qt::Key_Space);  // the focus put the caret on the first drive; Space selects it
  for (bool details : {false, true}) {
    SCOPED_TRACE(details ? "details view" : "names only");
    Preference->ShowDetails = details;
    panel_->ApplyViewOptions(true);
    TBrowseList* list = panel_->FileList(2);
    list->setFocus();
    Key(Qt::Key_End);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_TRUE(list->Selected(list->ItemIndex()));
    const QRect r = list->visualRect(list->model()->index(list->ItemIndex(), 0));
    // The dotted rectangle's pixels along the caret entry's top edge: on the
    // selection's colour they are white.
    const auto whiteOnTop = [&] {
      const QImage shot = list->viewport()->grab().toImage();
      int n = 0;
      for (int x = r.left(); x < r.right(); ++x) n += shot.pixelColor(x, r.top()) == QColor(Qt::white);
      return n;
    };
    EXPECT_GT(whiteOnTop(), r.width() / 4);
    panel_->DriveList()->setFocus();
    EXPECT_EQ(whiteOnTop(), 0) << "a column without the focus draws no rectangle";
  }
}

}  // namespace

// What the lists show of their entries: names too long for the column cut
// with "…" and whole in the tooltip, and the details view's texts.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "browse/browse_panel.h"
#include "browse/list_painter.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "browse/panel_report.h"
#include "platform/dos/packed_time.h"
#include "platform/vcl/look.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"

namespace {

// At 54 characters it overruns the column in both views, and its spaces mean its list entry
// differs from the name on disk.
const std::string kLong = "quarterly budget for the north office, final draft.txt";

// Each test reads a row two ways: the painter gives the text as drawn, and a simulated pointer
// rest gives the tooltip.
class LongNamesTest : public PanelFixture {
 protected:
  void SetUp() override {
    // The base creates Preference, which has to exist before StartPanel builds the panel.
    PanelFixture::SetUp();
    dir_.WriteFile("docs/" + kLong, "x");
    dir_.WriteFile("docs/short.txt", "x");
    dir_.MakeDir("docs/a directory whose name is far too long");
    StartPanel(hvtest::TableWithC(dir_.Path()), 4);
  }
  void TearDown() override {
    // The tooltip belongs to the whole application, so one left open would outlast this test's
    // window.
    QToolTip::hideText();
    PanelFixture::TearDown();
  }
  TBrowseList* Docs() {
    panel_->GoTo("C:\\", "[docs] ", 1, 2, 0, true, true);
    return panel_->FileList(3);
  }
  static QString Shown(TBrowseList* list, int row) {
    auto* painter = static_cast<TFileListPainter*>(list->itemDelegate());
    return painter->ShownName(list->font(), list->visualRect(list->model()->index(row, 0)), row);
  }
  // The tooltip a pointer resting on the entry brings up ("" for none).
  static QString ToolTipOver(TBrowseList* list, int row) {
    QToolTip::hideText();
    // Hiding may take effect only after a delay, and a tip still on screen would be read as this
    // row's.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    // The position is in viewport coordinates, as visualRect gives them, so the event goes to the
    // viewport and not to the list itself.
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

};

TEST_F(LongNamesTest, ANameThatDoesNotFitEndsInAnEllipsisAndShowsWholeInItsTooltip) {
  for (bool details : {false, true}) {
    SCOPED_TRACE(details ? "details view" : "names only");
    // Set before Docs() navigates, so that the list is laid out for this view. TearDown deletes
    // Preference, so the choice doesn't reach other tests.
    Preference->ShowDetails = details;
    TBrowseList* list = Docs();
    // With the fixture's 154 pixels per column, 152 is one column less 2 and 306 is two columns
    // less 2.
    ASSERT_EQ(list->width(), details ? 306 : 152);
    // Rows are looked up by entry text, where a space is written %20 and a directory stands in
    // brackets; short.txt reads the same either way.
    const int file = list->IndexOfEntry(dos::NameToEntry(kLong, false)),
              dir = list->IndexOfEntry(dos::NameToEntry("a directory whose name is far too long", true)),
              fits = list->IndexOfEntry("short.txt");
    ASSERT_GE(file, 0);
    ASSERT_GE(dir, 0);
    for (int row : {file, dir}) {
      EXPECT_TRUE(Shown(list, row).endsWith(QChar(0x2026))) << Shown(list, row).toStdString();
      EXPECT_EQ(ToolTipOver(list, row), QString::fromStdString(list->Model().Entry(row).Info.Name));
    }
    EXPECT_EQ(Shown(list, fits), "short.txt");
    EXPECT_EQ(ToolTipOver(list, fits), "") << "a name shown whole needs no tooltip";
  }
}

TEST(DetailsTexts, FourDigitYearsAndTheDialogFontsSizeWithoutOverlaps) {
  const unsigned packed = dos::PackParts({2026, 3, 5, 14, 7, 9});
  EXPECT_TRUE(DetailsDate(packed).contains("2026")) << DetailsDate(packed).toStdString();
  EXPECT_TRUE(DetailsDate(dos::PackParts({1999, 12, 31, 0, 0, 0})).contains("1999"));

  const QFont font = DetailsFont();
  EXPECT_EQ(font.pointSize(), vcl::DialogFont().pointSize());
  // The widest texts each column holds stay clear of the column on their left.
  const QFontMetrics fm(font);
  const TDetailsColumns c = DetailsColumns(font);
  // Packed DOS times count seconds in twos, so 58 is the last second they can hold.
  const unsigned widest = dos::PackParts({2088, 12, 28, 23, 58, 58});
  // Texts end at their column's right edge, so that edge less the text's width is where the text
  // starts. With edges at 209 and 272, a time must be narrower than 63 pixels.
  EXPECT_LT(c.DateRight, c.TimeRight - fm.horizontalAdvance(DetailsTime(widest)));
  EXPECT_LT(c.SizeRight, c.DateRight - fm.horizontalAdvance(DetailsDate(widest)));
  EXPECT_LE(c.TimeRight, 272);
  // A small font keeps the columns where they always were.
  const TDetailsColumns small = DetailsColumns(vcl::ArialFont(3));
  EXPECT_EQ(small.SizeRight, 161);
  EXPECT_EQ(small.DateRight, 209);
  EXPECT_EQ(small.TimeRight, 272);
}

}  // namespace

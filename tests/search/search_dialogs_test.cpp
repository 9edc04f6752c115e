// The search dialog and the results window, offscreen: the dialog's modes
// and fields, the results window's search, Cancel, double click and sizing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>

#include "platform/dos/dos_system.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"
#include "main/directory_browse_dialog.h"
#include "search/found_list_model.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

// A file of `size` bytes without data blocks, with `tail` at its end.
void SparseFile(const std::string& path, off_t size, const std::string& tail) {
  // Seeking past the end and writing there leaves a hole that reads as zeros, so a file of
  // gigabytes takes almost no disk space or time to make. The final length is `size` plus the
  // length of `tail`.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fseek(f, long(size), SEEK_SET);
  std::fputs(tail.c_str(), f);
  std::fclose(f);
}

// Maps drive C: to a temporary directory holding one file with the text "needle", one without it
// and an empty directory for large files. Tests that need a bigger or deeper tree add to it before
// they start a search.
class SearchDialogs : public ::testing::Test {
 protected:
  SearchDialogs() {
    c_.WriteFile("work/hit.txt", "a needle here");
    c_.WriteFile("work/miss.txt", "nothing");
    c_.MakeDir("work/large");
    sys_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(c_.Path()));
    // The windows the search dialog hands on to, made as the main window makes them.
    SearchProgForm = new TSearchProgForm;
    DirBrowseDlg = new TDirBrowseDlg;
  }
  ~SearchDialogs() override {
    // The destructor body runs before the members are destroyed, so the windows go while the DOS
    // system and its files are still there.
    delete SearchProgForm;
    delete DirBrowseDlg;
  }

  // Shows the results window for real (offscreen) and acts on it through
  // `poll`, called every few milliseconds while it is up; a window still up
  // after `bound` is a failure.
  int ShowResults(TSearchProgForm& form, const std::function<void(QTimer&)>& poll,
                  std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    // Both timers fire inside the modal loop that ShowModal runs. `poll` is handed its own timer
    // so that it can stop it once it has acted; otherwise it would act again on the next tick.
    QTimer timer, guard;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] { poll(timer); });
    // A window left up by a failing test ends instead of hanging the run.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the results window did not end";
      // Clearing the flag lets a search still under way give up, and -1 is neither mrOk nor
      // mrCancel, so the caller's check of the result fails as well.
      form.Searching = false;
      vcl::SetModalResult(form, -1);
    });
    guard.start(bound);
    timer.start();
    return vcl::ShowModal(form);
  }

  // Declared before the DOS system, so destroyed after it: the directory outlives the drive table
  // that points into it.
  hvtest::TempDir c_;
  std::unique_ptr<dos::ScopedDosSystem> sys_;
};

TEST_F(SearchDialogs, EveryShowingStartsInNameModeAndKeepsTheTexts) {
  TSrchForm form;
  form.show();
  EXPECT_EQ(form.ItemIndex(), 0);
  // One false result for the three joined by "or" means that each of them is disabled.
  EXPECT_FALSE(form.GrepEdit->isEnabled() || form.GrepStringLabel->isEnabled() || form.CaseSensitive->isEnabled());
  // The second radio button selects the text search, which enables the text fields.
  form.findChildren<QRadioButton*>().at(1)->click();
  EXPECT_TRUE(form.GrepEdit->isEnabled() && form.CaseSensitive->isEnabled());
  form.GrepEdit->setText("needle");
  form.CaseSensitive->setChecked(true);
  form.hide();
  form.show();
  // Showing the form again resets the mode but not what was typed or ticked, so the text is still
  // there in a disabled field.
  EXPECT_EQ(form.ItemIndex(), 0);
  EXPECT_FALSE(form.GrepEdit->isEnabled());
  EXPECT_EQ(form.GrepEdit->text(), "needle");
  EXPECT_TRUE(form.CaseSensitive->isChecked());
}

TEST_F(SearchDialogs, OkHandsTheRequestToTheResultsWindow) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  // A trailing backslash is dropped, except at the root, where "C:" alone would mean the drive's
  // current directory. The letters keep their case.
  for (const Case& c : {Case{"C:\\WORK\\", "C:\\WORK"}, Case{"C:\\", "C:\\"}, Case{"C:\\work", "C:\\work"}}) {
    TSrchForm form;
    form.show();
    form.StartDirEdit->setText(c.typed);
    form.SearchEdit->setText("*.txt");
    form.GrepEdit->setText("needle");
    form.findChildren<QRadioButton*>().at(1)->click();
    form.OKBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.StartDirEdit->text(), c.kept);
    ASSERT_TRUE(SearchProgForm);
    EXPECT_EQ(SearchProgForm->StartDir, c.kept);
    EXPECT_EQ(SearchProgForm->SearchName, "*.txt");
    EXPECT_EQ(SearchProgForm->GrepString, "needle");
    EXPECT_TRUE(SearchProgForm->TextSearch);
    // The two flags are opposites: the case box was left unticked, so case is ignored.
    EXPECT_TRUE(SearchProgForm->IgnoreCase);
  }
}

TEST_F(SearchDialogs, ASearchThatFindsNothingLeavesOkDisabled) {
  TSearchProgForm form;
  form.StartDir = "C:\\work";
  form.SearchName = "*.none";
  const int result = ShowResults(form, [&](QTimer& t) {
    // The poll does nothing until the search has ended by itself, so the checks below see the
    // final state of the buttons and labels.
    if (!form.SearchDone) return;
    t.stop();
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_TRUE(form.HelpBtn->isEnabled() && form.CancelBtn->isEnabled());
    EXPECT_EQ(form.StatusLabel->text(), "Search Complete; no files found");
    EXPECT_EQ(form.DirLabel->text(), "");
    form.OKBtn->click();  // disabled: nothing happens
    form.CancelBtn->click();
  }, std::chrono::seconds(5));  // a small tree: searched in a moment
  // Had the click on the disabled OK button counted, the result would have been mrOk.
  EXPECT_EQ(result, vcl::mrCancel);
  EXPECT_EQ(form.FoundList().Count(), 0);
}

// A finished search says how many it found; a directory too long for its
// line ends in "…" and is shown whole in the tooltip.
TEST_F(SearchDialogs, TheResultsWindowCountsWhatItFoundAndElidesLongDirectories) {
  // The engine's reports, played by the test.
  struct Form : TSearchProgForm {
    using TSearchProgForm::SearchFinished;
    using TSearchProgForm::ShowDirectory;
  };
  const std::string deep = "work/" + std::string(60, 'd') + "/" + std::string(60, 'e');
  c_.WriteFile(deep + "/third.txt", "t");
  Form form;
  form.StartDir = "C:\work";
  form.SearchName = "*.txt";
  const int result = ShowResults(form, [&](QTimer& t) {
    if (!form.SearchDone) return;
    t.stop();
    EXPECT_EQ(form.StatusLabel->text(), "Search Complete; 3 files found");
    const std::string longDir = "C:\\work\\" + std::string(60, 'd') + "\\" + std::string(60, 'e');
    // Called by hand with a path of 129 characters, which is too long for the label at this window
    // size.
    form.ShowDirectory(longDir);
    form.SearchFinished(true);
    EXPECT_TRUE(form.DirLabel->text().contains(QChar(0x2026))) << form.DirLabel->text().toStdString();
    // Measured in pixels with the label's own font, since a count of characters would not tell
    // whether the text fits.
    EXPECT_LE(form.DirLabel->fontMetrics().horizontalAdvance(form.DirLabel->text()), form.DirLabel->width());
    EXPECT_EQ(form.DirLabel->toolTip().toStdString(), longDir);
    form.CancelBtn->click();
  }, std::chrono::seconds(5));
  EXPECT_EQ(result, vcl::mrCancel);
}

TEST_F(SearchDialogs, ADoubleClickDuringTheSearchEndsWithTheFirstLineOnceItHasFinished) {
  // 256 MB to read, with no match in it. It lies in a subdirectory, so hit.txt in the parent is
  // listed first and can be clicked while this file is still being read.
  SparseFile(c_ / "work/large/big.dat", off_t(256) << 20, "none");  // keeps the search busy for a while
  TSearchProgForm form;
  form.StartDir = "C:\\work";
  form.SearchName = "*.*";
  form.GrepString = "needle";
  form.TextSearch = true;
  bool clicked = false;
  const int result = ShowResults(form, [&](QTimer& t) {
    // The click has to come after the first result and before the search ends. If that moment were
    // missed, the poll would go on until the guard timer reports a failure.
    if (form.FoundList().Count() == 0 || !form.Running()) return;
    t.stop();
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_FALSE(form.HelpBtn->isEnabled());
    const QRect row = form.FoundListBox->visualRect(form.FoundList().index(0, 0));
    QWidget* viewport = form.FoundListBox->viewport();
    // A plain click comes first, as it does with a real mouse, and selects the row; the double
    // click is then sent as an event of its own.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(row.center()), viewport->mapToGlobal(QPointF(row.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &twice);
    clicked = true;
    EXPECT_TRUE(form.isVisible()) << "the window waits for the search";
  });
  EXPECT_TRUE(clicked);
  // The double click was remembered while OK was disabled and took effect when the search ended.
  EXPECT_EQ(result, vcl::mrOk);
  EXPECT_TRUE(form.SearchDone);
  EXPECT_EQ(form.SelectedResult(), "C:\\work\\hit.txt");
  // The next showing starts with an empty list.
  QShowEvent shown;
  QCoreApplication::sendEvent(&form, &shown);
  EXPECT_EQ(form.FoundList().Count(), 0);
}

TEST_F(SearchDialogs, CancelStopsASearchInsideALargeFileAndCloses) {
  // 4 GB with the text at the very end: a search that read on to the end would list the file. The
  // cast comes before the shift because 4 << 30 does not fit an int.
  SparseFile(c_ / "work/large/big.dat", off_t(4) << 30, "needle");
  TSearchProgForm form;
  form.StartDir = "C:\\work\\large";
  form.SearchName = "*.*";
  form.GrepString = "needle";
  form.TextSearch = true;
  const int result = ShowResults(form, [&](QTimer& t) {
    if (!form.Running()) return;
    t.stop();
    form.CancelBtn->click();
  });
  EXPECT_EQ(result, vcl::mrCancel);
  // A cancelled search still runs through its normal ending, so it counts as done and no longer as
  // searching.
  EXPECT_TRUE(form.SearchDone);
  EXPECT_FALSE(form.Searching);
  EXPECT_EQ(form.FoundList().Count(), 0) << "stopped before the end of the file";
}

TEST_F(SearchDialogs, TheWindowKeepsItsLeastSizeAndItsButtonsAtTheBottomRight) {
  TSearchProgForm form;
  form.show();
  form.resize(200, 100);
  // The least size of 300 by 200 applies to the outer window, so the frame is taken off before
  // comparing with the inner size.
  EXPECT_GE(form.width(), 300 - (form.frameGeometry().width() - form.width()));
  EXPECT_GE(form.height(), 200 - (form.frameGeometry().height() - form.height()));
  form.resize(640, 480);
  // QRect's right() is x + width - 1, the last pixel inside. A margin of 6 in a width of 640
  // therefore puts it at 633, and the same -1 appears in the checks below.
  EXPECT_EQ(form.HelpBtn->geometry().right(), 640 - 6 - 1);
  EXPECT_EQ(form.HelpBtn->geometry().bottom(), 480 - 6 - 1);
  EXPECT_EQ(form.CancelBtn->geometry().right(), form.HelpBtn->x() - 6 - 1);
  EXPECT_EQ(form.OKBtn->geometry().right(), form.CancelBtn->x() - 6 - 1);
  EXPECT_EQ(form.FoundListBox->width(), 640 - 2 * form.FoundListBox->x());
  EXPECT_EQ(form.FoundListBox->geometry().bottom() + 1, 480 - form.OKBtn->height() - 22);
  form.hide();
}

TEST_F(SearchDialogs, BrowsePicksTheStartDirectory) {
  c_.MakeDir("work/sub dir");
  TSrchForm form;
  form.BrowseForDirectory = BrowseForDirectory;  // as the main window hands it in
  form.StartDirEdit->setText("C:\\");
  // The answers are queued before the clicks, because each click does not return until its dialog
  // has been answered. They are used in order: the first picks a directory, the second cancels.
  hvtest::ModalScript script;
  script.Then([](const vcl::ModalRequest& r) {
    auto* browse = qobject_cast<TDirBrowseDlg*>(r.widget);
    EXPECT_TRUE(browse && browse->SetDirectory("C:\\work\\sub dir"));
    return int(vcl::mrOk);
  });
  script.Answer(vcl::mrCancel);
  form.BrowseBtn->click();
  EXPECT_EQ(form.StartDirEdit->text(), "C:\\work\\sub dir");
  form.BrowseBtn->click();  // cancelled: nothing changes
  EXPECT_EQ(form.StartDirEdit->text(), "C:\\work\\sub dir");
}

TEST_F(SearchDialogs, AnErrorLeavesTheWindowUpWithOnlyCancel) {
  TSearchProgForm form;
  form.StartDir = "C:\\work\\gone";
  form.SearchName = "*.*";
  hvtest::ModalScript script;
  // Both steps must be queued before ShowModal, since the error box comes up before that call
  // returns. The first step answers for the results window and starts the search by calling
  // FormActivate; the second answers the error box.
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.widget, &form);
    form.FormActivate();
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_FALSE(form.HelpBtn->isEnabled());
    EXPECT_EQ(form.DirLabel->text(), "C:\\work\\gone");
    // The failed start never reaches the normal ending, unlike a cancelled search.
    EXPECT_FALSE(form.SearchDone);
    return int(vcl::mrCancel);
  });
  script.Then([](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Error);
    EXPECT_EQ(r.text, "Invalid filename");  // DOS error 3, a path not found
    return int(vcl::mrOk);
  });
  EXPECT_EQ(vcl::ShowModal(form), vcl::mrCancel);
  // Nothing left over proves that the error box really appeared.
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(FoundListModel, AppendsInBatchesAndKeepsTheBytes) {
  TFoundListModel model;
  std::vector<std::string> batch;
  {
    // Checks the model's signals and indexes at each change and aborts on a mistake. The block
    // ends its life before the large run below, which it would slow down.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int b = 0; b < 3; ++b) {
      for (int i = 0; i < 10; ++i) batch.push_back("C:\\dir\\file" + std::to_string(b * 10 + i));
      model.Append(batch);
      // Append empties the batch it is given, so the same vector can be filled again at once.
      EXPECT_TRUE(batch.empty());
    }
    batch.push_back("C:\\bad\\\xFF\xFEname");
    model.Append(batch);
    // Rows 0 to 29 came from the three batches, so this is row 30. Its last bytes are not valid
    // UTF-8 and must come back unchanged, or the file could not be found by that name.
    EXPECT_EQ(model.Line(30), "C:\\bad\\\xFF\xFEname");
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
  }
  // A hundred thousand results in a view that paints a few of them.
  QListView view;
  // Lets the view measure one row and use that for the rest, instead of measuring a hundred
  // thousand.
  view.setUniformItemSizes(true);
  view.setModel(&model);
  view.resize(400, 300);
  view.show();
  for (int b = 0; b < 100; ++b) {
    for (int i = 0; i < 1000; ++i) batch.push_back("C:\\dir\\file" + std::to_string(b * 1000 + i));
    model.Append(batch);
    // Gives the view a chance to lay out and paint between batches, as it would during a running
    // search.
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(model.rowCount(), 100000);
  EXPECT_EQ(model.Line(99999), "C:\\dir\\file99999");
}

}  // namespace

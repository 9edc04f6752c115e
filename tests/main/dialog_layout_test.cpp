// The dialogs laid out in the host's font: every caption shows whole, no
// control crosses a frame or leaves the dialog, long paths are cut in the
// middle; the help window's search pane and placement.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>

#include "fileops/create_directory_dialog.h"
#include "fileops/yes_to_all_dialog.h"
#include "main/copy_dialog.h"
#include "main/directory_browse_dialog.h"
#include "main/main_window_fixture.h"
#include "platform/win_gui/help_engine.h"
#include "support/modal_script.h"

namespace {

// A control's place in the dialog's client coordinates.
QRect InDialog(const QWidget& w, const QWidget& dialog) { return QRect(w.mapTo(&dialog, QPoint()), w.size()); }

// What a caption shows: the text without its mnemonic marks.
QString Shown(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

bool IsBevel(const QWidget* w) {
  return w->metaObject() == &QFrame::staticMetaObject || qobject_cast<const QGroupBox*>(w);
}

// The rules every dialog's layout keeps, whatever the host's font.
void ExpectLaidOutInItsFont(const QWidget& dialog) {
  const std::string name = dialog.objectName().toStdString();
  const QRect client = dialog.rect();
  std::vector<const QWidget*> controls, bevels;
  for (const QWidget* w : dialog.findChildren<QWidget*>()) {
    if (w->isHidden() || w->parentWidget() != &dialog) continue;
    (IsBevel(w) ? bevels : controls).push_back(w);
  }
  for (const QWidget* w : dialog.findChildren<QWidget*>()) {
    // A drop-down list's popup is a window of its own, not part of the layout.
    if (w->isHidden() || w->window() != &dialog) continue;
    const std::string what = name + " " + w->metaObject()->className() + " " + w->objectName().toStdString();
    EXPECT_TRUE(client.contains(InDialog(*w, dialog))) << what << " stands outside the dialog";
    const QFontMetrics fm(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
      const QStringList lines = Shown(label->text()).split('\n');
      for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width()) << what << " cuts " << line.toStdString();
      EXPECT_LE(fm.height() * lines.size(), label->contentsRect().height() + 1) << what << " is too low for its text";
    }
    // A drop-down list draws its rows in the combo's own font.
    if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->count() > 0)
      EXPECT_GE(combo->view()->sizeHintForRow(0), fm.height()) << what << "'s list uses a smaller font";
    // A check box or radio button has its mark beside the caption and no bevel.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
      const auto* box = static_cast<const QAbstractButton*>(w);
      EXPECT_GE(box->width(), box->sizeHint().width()) << what << " " << box->text().toStdString();
      EXPECT_GE(box->height(), fm.height()) << what << " " << box->text().toStdString();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      // The caption with room beside and above it for the button's bevel.
      EXPECT_GE(button->width(), fm.horizontalAdvance(Shown(button->text())) + 12)
          << what << " " << button->text().toStdString();
      EXPECT_GE(button->height(), fm.height() + 8) << what << " " << button->text().toStdString();
    }
  }
  // A dialog of one size asks the window manager for no maximise box.
  if (dialog.minimumSize() == dialog.maximumSize()) {
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint)) << name;
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) << name;
  }
  // A control near a frame stands inside it, clear of its line, or wholly outside.
  for (const QWidget* bevel : bevels) {
    const QRect frame = InDialog(*bevel, dialog);
    const QRect inner = frame.adjusted(3, 3, -3, -3);  // clear of the line by two pixels
    for (const QWidget* w : controls) {
      const QRect r = InDialog(*w, dialog);
      if (!r.intersects(frame)) continue;
      EXPECT_TRUE(inner.contains(r)) << name << " " << w->metaObject()->className() << " "
                                     << w->objectName().toStdString() << " crosses the frame";
    }
  }
}

class DialogLayoutTest : public MainWindowTest {};

TEST_F(DialogLayoutTest, EveryDialogShowsItsCaptionsWholeAndKeepsToItsFrames) {
  auto f = Start();
  // A question of three lines, as a Delete to the Trash asks it.
  YesToAllDialog->SetupConfirm("Delete", "C:\\home\\me\\projects?\r(Including Any Sub-Directories)\rIt is moved to the Trash.",
                               1, nullptr);
  const auto forms = f->findChildren<vcl::Form*>(Qt::FindDirectChildrenOnly);
  ASSERT_FALSE(forms.isEmpty());
  for (const vcl::Form* form : forms) ExpectLaidOutInItsFont(*form);
}

TEST_F(DialogLayoutTest, LongPathsAreCutInTheMiddleAndShownWholeInTheTooltip) {
  const std::string deep = "home/me/a rather long directory name/another long subdirectory name/projects";
  dir_.MakeDir("root/" + deep);
  const std::string dos = "C:\\home\\me\\a rather long directory name\\another long subdirectory name\\projects";
  auto f = Start();
  ASSERT_TRUE(DirBrowseDlg->SetDirectory(dos));
  CopyForm1->SetCurrentDirectory(dos);
  CreateDirForm->CurrentDirName->SetPath(QString::fromStdString(dos));
  for (const vcl::PathLabel* label : {DirBrowseDlg->DirLabel, CopyForm1->CurrentDirLabel, CreateDirForm->CurrentDirName}) {
    SCOPED_TRACE(label->window()->objectName().toStdString());
    const QString shown = label->text();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_TRUE(shown.startsWith("C:\\home")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\\projects")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "the cut is marked";
    EXPECT_EQ(label->Path().toStdString(), dos);
    EXPECT_EQ(label->toolTip().toStdString(), dos);
  }
  // From's Browse starts in the whole directory, not in the text shown.
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(static_cast<QFileDialog*>(r.widget)->directory().absolutePath().toStdString(), dir_ / "root/" + deep);
    return int(vcl::mrCancel);
  });
  CopyForm1->FromBrowseBtn->click();
  EXPECT_EQ(script.Pending(), 0u);

  CopyForm1->CurrentDirLabel->SetPath("C:\\<b>x</b>");
  EXPECT_EQ(CopyForm1->CurrentDirLabel->text(), "C:\\<b>x</b>") << "a short path is shown as it is";
  EXPECT_EQ(CopyForm1->CurrentDirLabel->textFormat(), Qt::PlainText) << "a name is never markup";
  EXPECT_TRUE(CopyForm1->CurrentDirLabel->toolTip().isEmpty());
}

TEST_F(DialogLayoutTest, TheHelpWindowOpensCentredWithItsSearchPromptReachingTheEdit) {
  auto f = Start();
  f->SearchforHelpOn1->trigger();
  win::HelpViewer* viewer = win::ActiveHelpViewer();
  ASSERT_NE(viewer, nullptr);
  const QRect area = viewer->screen()->availableGeometry();
  EXPECT_LE((viewer->geometry().center() - area.center()).manhattanLength(), 4)
      << "at " << viewer->x() << "," << viewer->y();
  const QList<QLabel*> prompts = viewer->findChildren<QLabel*>();
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_EQ(Shown(prompts[0]->text()), "Type a word, or select one from the list:");
  EXPECT_NE(qobject_cast<QLineEdit*>(prompts[0]->buddy()), nullptr) << "the & marks the key to the edit, not a letter";
  win::WinHelp(f.get(), f->HelpFileName, win::HELP_QUIT);
  EXPECT_TRUE(QTest::qWaitFor([] { return win::ActiveHelpViewer() == nullptr; }));
}

TEST_F(DialogLayoutTest, NamesThatLookLikeMarkupAreShownAsTheyStand) {
  auto f = Start();
  const std::string name = "C:\\<b>bold</b>&amp;.txt?";
  YesToAllDialog->SetupConfirm("Delete", name, 0, nullptr);
  const QLabel* label = YesToAllDialog->FileName;
  EXPECT_EQ(label->text().toStdString(), name);
  // Shown as markup, the tags would vanish and the text be narrower.
  EXPECT_EQ(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin());
}

}  // namespace

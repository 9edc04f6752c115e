// F2 in a browse column renames the current icon's entry through its label:
// Enter ends the rename, Escape cancels it, and the focus goes back to the
// column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "icons/file_icon.h"
#include "main/main_window_fixture.h"
#include "platform/dos/name_rules.h"
#include "support/modal_script.h"

namespace {

class KeyboardRenameTest : public MainWindowTest {
 protected:
  std::unique_ptr<TForm1> StartFocused(const std::string& entry) {
    auto f = StartAt(entry);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
    f->BrowsePanel1->List(4)->setFocus();
    return f;
  }
  static void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
};

TEST_F(KeyboardRenameTest, F2ThenEnterRenamesOnDiskAndReportsAsAClickWould) {
  hvtest::ModalScript noQuestions;
  auto f = StartFocused("notes.txt");
  TFileIcon2* icon = f->ScrollPanel21->CurrentIcon();
  Press(Qt::Key_F2);
  ASSERT_TRUE(icon->IsEditing());
  ASSERT_EQ(QApplication::focusWidget(), icon->GetNameEdit()) << "the label takes the focus";
  EXPECT_EQ(icon->GetNameEdit()->selectedText().toStdString(), "notes.txt ") << "typing replaces the whole name";
  QTest::keyClicks(QApplication::focusWidget(), "minutes.txt");
  Press(Qt::Key_Return);
  EXPECT_FALSE(icon->IsEditing());
  EXPECT_EQ(hvtest::ReadFile(dir_ / "root/home/me/minutes.txt"), "n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "root/home/me/notes.txt"));
  EXPECT_EQ(QApplication::focusWidget(), f->BrowsePanel1->List(4)) << "the focus goes back to the column";

  const std::string path = f->BrowsePanel1->CurrentState.GetPath(), names = f->BrowsePanel1->CurrentState.GetNames();
  EXPECT_EQ(names, "minutes.txt ");
  EXPECT_EQ(f->BrowsePanel1->FileList(4)->GetSelectedName(), "minutes.txt");
  ClickEntry(*f, 4, "minutes.txt");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetPath(), path);
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), names);
  EXPECT_TRUE(noQuestions.Asked().empty());
}

TEST_F(KeyboardRenameTest, F2ThenEscapeChangesNothing) {
  hvtest::ModalScript noQuestions;
  auto f = StartFocused("todo.txt");
  TFileIcon2* icon = f->ScrollPanel21->CurrentIcon();
  Press(Qt::Key_F2);
  ASSERT_TRUE(icon->IsEditing());
  QTest::keyClicks(QApplication::focusWidget(), "other.txt");
  Press(Qt::Key_Escape);
  EXPECT_FALSE(icon->IsEditing());
  EXPECT_EQ(icon->LabelText(), "todo.txt ");
  EXPECT_EQ(icon->GetNameEdit()->text(), "todo.txt ");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "root/home/me/todo.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "root/home/me/other.txt"));
  EXPECT_EQ(QApplication::focusWidget(), f->BrowsePanel1->List(4));
  // Leaving the label afterwards renames nothing either.
  f->BrowsePanel1->List(3)->setFocus();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "root/home/me/todo.txt"));
  EXPECT_TRUE(noQuestions.Asked().empty());
}

TEST_F(KeyboardRenameTest, F2OnADriveOrSeveralEntriesStartsNoRename) {
  auto f = StartFocused("notes.txt");
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  Press(Qt::Key_F2);
  EXPECT_FALSE(f->ScrollPanel21->CurrentIcon()->IsEditing());
  EXPECT_EQ(f->ScrollPanel21->CurrentIcon()->Kind, ikMultiple);
}

}  // namespace

namespace {

// The editor of a long name stays inside its icon, where it is seen, and
// scrolls with the caret: the end of the name shows while it is typed.
TEST_F(KeyboardRenameTest, TheEditorOfALongNameKeepsItsEndInSight) {
  const std::string name = "a quarterly report on the harbour accounts.txt";
  dir_.WriteFile("root/home/me/" + name, "r");
  auto f = StartFocused(dos::NameToEntry(name, false));
  TFileIcon2* icon = f->ScrollPanel21->CurrentIcon();
  Press(Qt::Key_F2);
  ASSERT_TRUE(icon->IsEditing());
  QLineEdit* edit = icon->GetNameEdit();
  EXPECT_EQ(edit->text().toStdString(), name + " ") << "the whole name is edited";
  EXPECT_GE(edit->x(), 0);
  EXPECT_LE(edit->geometry().right(), icon->rect().right()) << "inside the icon";
  EXPECT_LE(icon->geometry().right(), icon->parentWidget()->rect().right()) << "inside its panel";
  Press(Qt::Key_End);
  QTest::keyClicks(edit, "x");
  edit->grab();  // the edit scrolls to its caret when it is painted
  const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_TRUE(edit->rect().contains(caret.center()))
      << "the caret at the name's end is in view: " << caret.x() << " in " << edit->width();
  Press(Qt::Key_Escape);
  EXPECT_TRUE(std::filesystem::exists(dir_ / ("root/home/me/" + name)));
}

// A name that fits the panel is shown whole: the editor grows to it, and
// the icon is its own size again once the rename ends.
TEST_F(KeyboardRenameTest, TheEditorOfAShortNameShowsItWhole) {
  auto f = StartFocused("notes.txt");
  TFileIcon2* icon = f->ScrollPanel21->CurrentIcon();
  Press(Qt::Key_F2);
  QLineEdit* edit = icon->GetNameEdit();
  QTest::keyClicks(edit, "weekly notes.txt");
  EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()));
  EXPECT_LE(edit->geometry().right(), icon->rect().right());
  EXPECT_GT(icon->width(), TScrollPanel2::IconWidth) << "grown past the icon's own width";
  Press(Qt::Key_Escape);
  EXPECT_EQ(icon->width(), TScrollPanel2::IconWidth) << "the icon is its own size again";
}

}  // namespace

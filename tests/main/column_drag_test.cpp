// Dragging the selection of a column list, and dropping on a column's
// directory and drive entries: the drags are the path-row icons' own, so
// they are played through the drag seam as the icon drag tests play them.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <filesystem>

#include "icons/file_icon.h"
#include "main_window_fixture.h"
#include "platform/vcl/drag_drop.h"
#include "settings/preferences.h"
#include "support/modal_script.h"

namespace fs = std::filesystem;

namespace {

// Adds a second drive to the main window tests, so that a drop can cross drives, and helpers that
// play a drag with mouse events on a column's viewport. The drag runs inside the move event: a
// handler made by DropOn answers it before PressAndMove sends the release.
class ColumnDragTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dir_.MakeDir("d");
    dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
    dos::DriveConfig d;
    d.letter = 'D';
    d.hostRoot = dir_ / "d";
    table.Add(d);
    // Without this reset, make_unique would build the new system while the old one was still
    // alive, and the old one would be destroyed last.
    dos_.reset();
    dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  }
  fs::path Me() { return dir_ / "root/home/me"; }

  static QPoint RowCenter(TColumnList* list, int row) {
    // visualRect works in viewport coordinates, which the mouse events and the drop positions need
    // as well.
    return list->visualRect(list->model()->index(row, 0)).center();
  }
  static void SendMouse(TColumnList* list, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, mods);
    // An item view takes its mouse input through its viewport, so the event goes there. sendEvent
    // returns only when the event has been handled.
    QApplication::sendEvent(list->viewport(), &e);
  }
  // Presses on `row` of `list` and moves the pointer far enough to drag.
  static void PressAndMove(TColumnList* list, int row, int dx) {
    const QPoint at = RowCenter(list, row);
    SendMouse(list, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(list, QEvent::MouseMove, at + QPoint(dx, 0), Qt::LeftButton);
    SendMouse(list, QEvent::MouseButtonRelease, at + QPoint(dx, 0), Qt::NoButton);
  }
  // The drop onto `row` of `target`, played when the drag begins; what was
  // dragged is kept.
  static hvtest::ModalScript::Handler DropOn(TColumnList* target, int row, const TFileIcon2** dragged,
                                             bool* accepted) {
    // Captures by copy, the two result pointers included, so the variables they point to must
    // outlive the script. The row's position is worked out only when the drag is on.
    return [=](const vcl::ModalRequest& r) {
      *dragged = qobject_cast<const TFileIcon2*>(r.widget);
      auto* drop = target->viewport()->findChild<vcl::DropTarget*>();
      EXPECT_TRUE(drop);
      if (!drop) return int(vcl::DragEnd::Nowhere);
      const QPoint at = RowCenter(target, row);
      *accepted = drop->SimulateDragOver(at, vcl::dsDragEnter);
      // The drop is tried only after an accepted drag-over; a refusal and a failed drop both end
      // as Nowhere.
      return int(*accepted && drop->SimulateDrop(at) ? vcl::DragEnd::OnProgramControl : vcl::DragEnd::Nowhere);
    };
  }
};

TEST_F(ColumnDragTest, AFileDraggedOntoADirectoryEntryMovesOnOneDriveAndCopiesToAnother) {
  auto f = StartAt("notes.txt");
  // Confirmation is off so that no question box takes the scripted answer meant for the drag; the
  // end of the test turns it on again.
  Preference->ConfirmCopyMove = false;
  TColumnList* me = f->BrowsePanel1->List(4);
  const TFileIcon2* dragged = nullptr;
  // Fetched before the drag, because the file it stands for leaves the column during the drop.
  const TFileIcon2* selectionIcon = f->ScrollPanel21->CurrentIcon();
  bool accepted = false;
  {
    hvtest::ModalScript script;
    script.Then(DropOn(me, f->BrowsePanel1->FileList(4)->IndexOfEntry("[projects]"), &dragged, &accepted));
    PressAndMove(me, f->BrowsePanel1->FileList(4)->IndexOfEntry("notes.txt"), 20);
    EXPECT_EQ(script.Pending(), 0u) << "the move began a drag";
  }
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged, selectionIcon) << "the path-row icon of the selection is dragged";
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(fs::exists(Me() / "projects/notes.txt"));
  EXPECT_FALSE(fs::exists(Me() / "notes.txt")) << "moved on one drive";
  EXPECT_EQ(f->BrowsePanel1->FileList(4)->IndexOfEntry("notes.txt"), -1) << "the column is re-read";

  // todo.txt onto the D: entry of the drive list: a copy to another drive.
  ClickEntry(*f, 4, "todo.txt");
  {
    hvtest::ModalScript script;
    TDriveList* drives = f->BrowsePanel1->DriveList();
    // The drive's row is found by its text in either letter case; -1 stops the test before a drop
    // is scripted on a row that isn't there.
    int dRow = -1;
    for (int i = 0; i < drives->Count(); ++i)
      if (drives->EntryText(i) == "d:" || drives->EntryText(i) == "D:") dRow = i;
    ASSERT_GE(dRow, 0);
    script.Then(DropOn(drives, dRow, &dragged, &accepted));
    // The row is looked up afresh, since the column was re-read without notes.txt and rows may
    // have shifted.
    PressAndMove(me, f->BrowsePanel1->FileList(4)->IndexOfEntry("todo.txt"), -20);
  }
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(fs::exists(dir_ / "d/todo.txt"));
  EXPECT_TRUE(fs::exists(Me() / "todo.txt")) << "copied to another drive";
  Preference->ConfirmCopyMove = true;
}

TEST_F(ColumnDragTest, SeveralSelectedEntriesAreDraggedTogetherAndAPressWithoutDragSelectsOne) {
  auto f = StartAt("notes.txt");
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  TColumnList* me = f->BrowsePanel1->List(4);
  const int notes = f->BrowsePanel1->FileList(4)->IndexOfEntry("notes.txt");
  std::string names;
  int count = 0;
  {
    hvtest::ModalScript script;
    script.Then([&](const vcl::ModalRequest& r) {
      const auto* icon = qobject_cast<const TFileIcon2*>(r.widget);
      // Both values are copied while the drag is on; answering Nowhere then ends it without a
      // drop.
      if (icon) names = icon->Names, count = icon->NumSelect;
      return int(vcl::DragEnd::Nowhere);
    });
    // The press lands on an entry that is already selected and must not drop the other one, or the
    // drag would carry a single name.
    PressAndMove(me, notes, 20);
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, "notes.txt todo.txt ");
  EXPECT_EQ(me->SelCount(), 2) << "a drag keeps the selection";

  // A press and release on one of them, without moving, selects it alone.
  hvtest::ModalScript script;
  const QPoint at = RowCenter(me, notes);
  SendMouse(me, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(me, QEvent::MouseButtonRelease, at, Qt::NoButton);
  // This script has no answers queued; it serves to show that nothing asked for one.
  EXPECT_TRUE(script.Asked().empty()) << "no drag";
  EXPECT_EQ(me->SelCount(), 1);
  EXPECT_EQ(f->ScrollPanel21->CurrentIcon()->Names, "notes.txt ");
  EXPECT_EQ(me->ItemIndex(), notes) << "the caret is on it";
}

TEST_F(ColumnDragTest, FileEntriesRefuseDropsAndADirectoryIntoItselfIsRefused) {
  auto f = StartAt("[projects]");
  TColumnList* me = f->BrowsePanel1->List(4);
  const TFileIcon2* dragged = nullptr;
  for (const std::string target : {"todo.txt", "[projects]"}) {
    SCOPED_TRACE(target);
    // Starts as true, so false can only have been written by the handler, which also proves that
    // the drag began.
    bool accepted = true;
    hvtest::ModalScript script;
    script.Then(DropOn(me, f->BrowsePanel1->FileList(4)->IndexOfEntry(target), &dragged, &accepted));
    PressAndMove(me, f->BrowsePanel1->FileList(4)->IndexOfEntry("[projects]"), 20);
    EXPECT_FALSE(accepted);
  }
  // Neither refused drop may have moved the directory.
  EXPECT_TRUE(fs::exists(Me() / "projects"));
}

}  // namespace

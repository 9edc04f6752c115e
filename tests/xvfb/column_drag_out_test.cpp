// A real pointer drag of a column list's selection onto another program's
// window: the program receives the full paths, as from the path-row icon.
#include <gtest/gtest.h>

#include <QFile>
#include <QApplication>
#include <QMouseEvent>

#include "desktop_peer.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/drag_drop.h"
#include "platform/win/system_info.h"
#include "support/temp_dir.h"

namespace {

TEST(ColumnDragOut, SelectedEntriesDraggedFromAColumnReachAnotherProgram) {
  if (!hvtest::HaveXdotool()) GTEST_SKIP() << "xdotool is needed to move the pointer";
  hvtest::TempDir dir;
  const std::string a = dir.WriteFile("root/a.txt", "a"), b = dir.WriteFile("root/b c.txt", "b");
  dir.MakeDir("prog");
  // This setting outlives the form, so the end of the test resets it.
  win::SetProgramDirectory(dir / "prog");
  dos::ScopedDosSystem sys(hvtest::TableWithC(dir / "root"));
  {
    // The inner block destroys the form before the program directory is reset and the DOS system
    // goes away.
    TForm1 form;
    form.setGeometry(100, 100, 560, 420);
    form.show();
    ASSERT_TRUE(hvtest::WaitUntil([&] { return form.isVisible(); }));
    // Sends press and release straight to the viewport, without the real pointer. The release
    // carries no held button, as a real one would.
    const auto click = [&](TColumnList* list, int row, Qt::KeyboardModifiers mods) {
      const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
        QApplication::sendEvent(list->viewport(), &e);
      }
    };
    TDriveList* drives = form.BrowsePanel1->DriveList();
    for (int i = 0; i < drives->Count(); ++i)
      if (drives->EntryText(i) == "c:" || drives->EntryText(i) == "C:") click(drives, i, Qt::NoModifier);
    TBrowseList* root = form.BrowsePanel1->FileList(2);
    ASSERT_GE(root->IndexOfEntry("a.txt"), 0);
    click(root, root->IndexOfEntry("a.txt"), Qt::NoModifier);
    // The list shows the space as %20, while the path the peer receives has a real space. Control
    // adds this row to the selection.
    click(root, root->IndexOfEntry("b%20c.txt"), Qt::ControlModifier);
    ASSERT_EQ(root->SelCount(), 2);
    const std::string out = dir / "received";
    hvtest::DesktopPeer peer({"accept", QString::fromStdString(out)});
    ASSERT_TRUE(peer.Ready());
    // The drag starts on a row that is already selected, so that it carries both entries.
    const QRect row = root->visualRect(root->model()->index(root->IndexOfEntry("a.txt"), 0));
    hvtest::StartPointerDrag(root->viewport()->mapToGlobal(row.center()), peer.Geometry().center());
    // Waiting also spins the event loop, without which the pointer events would not be handled.
    ASSERT_TRUE(hvtest::WaitUntil([&] { return QFile::exists(QString::fromStdString(out)); }));
    EXPECT_EQ(hvtest::ReadFile(out), a + "\n" + b + "\n");
    // The file can appear before the source side has finished, so the end of the drag is awaited
    // before the form is destroyed.
    EXPECT_TRUE(hvtest::WaitUntil([] { return !vcl::Drag::Source(); })) << "the drag ended";
    EXPECT_EQ(root->SelCount(), 2) << "the selection stays";
  }
  win::SetProgramDirectory("");
}

}  // namespace

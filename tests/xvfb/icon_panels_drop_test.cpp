// Real drags between the icon panels and another program on the display.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include "desktop_peer.h"
#include "icons/file_icon.h"
#include "icons/path_panel.h"
#include "icons/shelf.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "settings/preferences.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

// A window on C: (a temp tree with C:\dos holding a.txt, "two words.txt"
// and sub), made the program's main window.
class IconPanelsDrop : public ::testing::Test {
 protected:
  // Building sys_ calls MakeTable, which writes into c_, a_ and words_. Those members must stay
  // declared before sys_, because members are constructed in declaration order, whatever the
  // initializer list says.
  IconPanelsDrop() : sys_(MakeTable()) {
    window_.setGeometry(100, 100, 500, 260);
    vcl::Application::SetMainForm(&window_);
    Preference = &preference_;
  }
  ~IconPanelsDrop() override {
    // The globals are cleared here because the destructor body runs before the members they point
    // to are destroyed.
    Preference = nullptr;
    vcl::Application::SetMainForm(nullptr);
  }

  // Fills the temp tree before the drive table is made from it, and keeps the host paths of both
  // files for the tests to compare with or hand to the peer.
  dos::DriveTable MakeTable() {
    a_ = c_.WriteFile("dos/a.txt", "a");
    words_ = c_.WriteFile("dos/two words.txt", "w");
    c_.MakeDir("dos/sub");
    return hvtest::TableWithC(c_.Path());
  }

  bool Show() {
    window_.show();
    return hvtest::WaitUntil([&] { return window_.isVisible(); });
  }

  // The pointer tool needs screen coordinates, while rect() is in the widget's own.
  static QPoint CentreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

  hvtest::TempDir c_;
  std::string a_, words_;
  dos::ScopedDosSystem sys_;
  TPreference preference_;
  // Declared last, so it is destroyed first: the panels and icons the tests create with it as
  // parent go while the drive table and preferences still exist.
  QWidget window_;
};

TEST_F(IconPanelsDrop, FilesDraggedFromAnotherProgramBecomeAShelfIcon) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
  auto* shelf = new TShelf(&window_);
  shelf->setGeometry(7, 3, 486, 112);
  shelf->Arrange(486);
  ASSERT_TRUE(Show());
  // Rows and columns count from 1; the loop below walks the 2 by 4 slots.
  TDropPanel* slot = shelf->Slot(2, 3);
  hvtest::DesktopPeer peer({"source", QString::fromStdString(a_), QString::fromStdString(words_),
                            QString::fromStdString(c_ / "dos/sub")});
  ASSERT_TRUE(peer.Ready());
  hvtest::StartPointerDrag(peer.Geometry().center(), CentreOf(slot));
  // An assertion, since Icon() is used right after and needs the slot filled.
  ASSERT_TRUE(hvtest::WaitUntil([&] { return slot->HasIcon; }));
  const TFileIcon2* icon = slot->Icon();
  EXPECT_EQ(icon->GetPath(), "C:\\dos\\");
  // The shared directory is held apart from the names. Each name ends in a space, so a space
  // inside a name is written %20, and a directory stands in brackets.
  EXPECT_EQ(icon->GetNames(), "a.txt two%20words.txt [sub] ");
  EXPECT_EQ(icon->GetKind(), ikMultiple);
  EXPECT_EQ(icon->LabelText(), " 3 Items");
  EXPECT_TRUE(icon->isVisible());
  // The drop must fill the aimed slot alone: the other seven stay empty.
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 4; ++c)
      if (r != 2 || c != 3) {
        EXPECT_FALSE(shelf->Slot(r, c)->HasIcon) << r << "," << c;
      }

  // Moved with the pointer to the first slot: the drag takes it away, the
  // empty slot takes a copy.
  TDropPanel* first = shelf->Slot(1, 1);
  hvtest::StartPointerDrag(icon->mapToGlobal(QPoint(56, 16)), CentreOf(first));
  // The first slot can hold its copy while the drag is still running, so the old slot is checked
  // only once Source() is null too. From here the icon is read through first, as the old slot has
  // given its own up.
  ASSERT_TRUE(hvtest::WaitUntil([&] { return first->HasIcon && !vcl::Drag::Source(); }));
  EXPECT_FALSE(slot->HasIcon);
  EXPECT_EQ(first->Icon()->GetNames(), "a.txt two%20words.txt [sub] ");
  EXPECT_TRUE(first->Icon()->isVisible());
}

TEST_F(IconPanelsDrop, APathIconDraggedOntoAnotherProgramHandsItTheFullPaths) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
  auto* row = new TScrollPanel2(&window_);
  row->setGeometry(7, 60, 486, 84);
  row->SetRowWidth(486);
  // Four icons in a row of three: scrolled one column, as the browse panel reports it.
  row->ShowPath("C:\\dos\\", "a.txt two%20words.txt ", 2, 1, ikMultiple, 3);
  ASSERT_TRUE(Show());
  const std::string out = c_ / "received";
  hvtest::DesktopPeer peer({"accept", QString::fromStdString(out)});
  ASSERT_TRUE(peer.Ready());
  const TFileIcon2* selection = row->CurrentIcon();
  // Makes sure the icon about to be dragged is the fourth, which carries the two file names.
  ASSERT_EQ(selection, row->Icon(4));
  hvtest::StartPointerDrag(selection->mapToGlobal(QPoint(56, 16)), peer.Geometry().center());
  ASSERT_TRUE(hvtest::WaitUntil([&] { return QFile::exists(QString::fromStdString(out)); }));
  EXPECT_EQ(hvtest::ReadFile(out), a_ + "\n" + words_ + "\n");
  EXPECT_TRUE(hvtest::WaitUntil([] { return !vcl::Drag::Source(); })) << "the drag ended";
  EXPECT_TRUE(selection->isVisible()) << "the path row keeps its icons";
}

TEST_F(IconPanelsDrop, ADirectoryIconDroppedOnShowsItsClosedFolderAgain) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
  // Nobody answers a question box in this test, so the drop has to go through without asking.
  preference_.ConfirmCopyMove = preference_.ConfirmReplace = false;
  auto* row = new TScrollPanel2(&window_);
  row->setGeometry(7, 3, 486, 84);
  row->SetRowWidth(486);
  row->ShowPath("C:\\dos\\", "a.txt ", 1, 1, ikFile, 3);  // scrolled one column: the file is in view
  auto* target = new TFileIcon2(&window_);
  target->SetContents("C:\\dos\\", "[sub] ", 1, ikDirectory, "");
  target->setGeometry(200, 150, 100, 52);
  ASSERT_TRUE(Show());
  const TFileIcon2* source = row->CurrentIcon();
  // Equal cache keys mean both pixmaps share the same data, so this tells which table picture is
  // on show without comparing pixels.
  const auto shows = [&](int picture) {
    return target->Picture().cacheKey() == TFileIcon2::PictureTable(picture).cacheKey();
  };
  // Pins down the starting picture, so the same check after the drop means the icon came back to
  // it.
  ASSERT_TRUE(shows(TFileIcon2::piDirectory));
  hvtest::StartPointerDrag(source->mapToGlobal(QPoint(56, 16)), CentreOf(target));
  // The file's arrival in sub proves the drop was carried out; the picture is checked only after
  // the drag has ended as well.
  ASSERT_TRUE(hvtest::WaitUntil([&] { return QFile::exists(QString::fromStdString(c_ / "dos/sub/a.txt")); }));
  EXPECT_TRUE(hvtest::WaitUntil([] { return !vcl::Drag::Source(); })) << "the drag ended";
  EXPECT_TRUE(shows(TFileIcon2::piDirectory)) << "the folder closes after the drop";
}

}  // namespace

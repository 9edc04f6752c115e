// Real file drops between this program's controls and another program.
#include <gtest/gtest.h>

#include <QFile>
#include <QMouseEvent>
#include <QWidget>

#include "desktop_peer.h"
#include "platform/vcl/drag_drop.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

// A left-button move starts a single drag of the files in paths, and Begin's result lands in end
// for the test to read afterwards. The dragged flag is set before Begin is called, so a move event
// delivered while Begin still runs cannot start a second drag.
class DraggingWidget : public QWidget {
 public:
  std::vector<std::string> paths;
  // Starts as Nowhere, so a drag that never ran cannot pass for one that ended on the other
  // program.
  vcl::DragEnd end = vcl::DragEnd::Nowhere;
  bool dragged = false;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    // A move event reports held buttons through buttons(); its button() is always NoButton.
    if (dragged || !(e->buttons() & Qt::LeftButton)) return;
    dragged = true;
    end = vcl::Drag::Begin(this, {paths, 1});
  }
};

TEST(FileDrops, AnotherProgramsFilesArriveOnADropTarget) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
  hvtest::TempDir dir;
  const std::string file = dir.WriteFile("two words.txt", "x");
  QWidget window;
  window.setGeometry(100, 100, 300, 200);
  vcl::DropTarget target(&window);
  std::vector<std::string> got;
  target.OnFilesDropped = [&](const std::vector<std::string>& paths, int, int) { got = paths; };
  window.show();
  ASSERT_TRUE(hvtest::WaitUntil([&] { return window.isVisible(); }));
  hvtest::DesktopPeer peer({"source", QString::fromStdString(file)});
  ASSERT_TRUE(peer.Ready());
  // Both points are screen coordinates: this window at 100,100 sized 300x200 has its centre at
  // 249,199.
  hvtest::StartPointerDrag(peer.Geometry().center(), window.geometry().center());
  EXPECT_TRUE(hvtest::WaitUntil([&] { return !got.empty(); }));
  // The space in the name must not split the path: one file arrives as one entry.
  EXPECT_EQ(got, std::vector<std::string>{file});
}

TEST(FileDrops, OurDragHandsAnotherProgramTheFullPaths) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
  hvtest::TempDir dir;
  const std::string a = dir.WriteFile("a.txt", "a"), b = dir.WriteFile("sub dir/b.txt", "b");
  const std::string out = dir / "received";
  DraggingWidget window;
  window.paths = {a, b};
  window.setGeometry(100, 100, 300, 200);
  window.show();
  ASSERT_TRUE(hvtest::WaitUntil([&] { return window.isVisible(); }));
  hvtest::DesktopPeer peer({"accept", QString::fromStdString(out)});
  ASSERT_TRUE(peer.Ready());
  hvtest::StartPointerDrag(window.geometry().center(), peer.Geometry().center());
  EXPECT_TRUE(hvtest::WaitUntil([&] { return QFile::exists(QString::fromStdString(out)); }));
  // The output file can appear before the drag is over on this side, so end is compared only after
  // Source() has gone null.
  EXPECT_TRUE(hvtest::WaitUntil([&] { return window.dragged && !vcl::Drag::Source(); }));
  EXPECT_EQ(hvtest::ReadFile(out), a + "\n" + b + "\n");
  EXPECT_EQ(window.end, vcl::DragEnd::OnOtherProgram);
}

}  // namespace

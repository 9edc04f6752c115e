/*
 * Checks a TResizer, which snaps to shelf rows when its drag ends, and a TInfoBar, which shows
 * disk, memory and directory figures. The resizer tests place the bar, play its mouse methods and
 * read its position and the value passed to OnGrowDone. The info bar tests call the layout and
 * Show methods and compare geometry and captions.
 */
#include <gtest/gtest.h>

#include "icons/info_bar.h"
#include "icons/resizer.h"
#include "platform/dos/dos_system.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

// A resizer 14 pixels high in a client area of the given height.
struct ResizerFixture {
  explicit ResizerFixture(int clientHeight) {
    client.resize(640, clientHeight);
    bar = new TResizer(&client);
    bar->setGeometry(7, 59, 626, 14);
    bar->OnGrowDone = [this](QObject*, int pos) { grownTo = pos; };
  }
  // Moves the bar directly instead of dragging it, as the snap starts from wherever the bar stands
  // when the button comes up.
  int Release(int top) {
    bar->move(bar->x(), top);
    bar->DimpleMouseDown(5);
    bar->DimpleMouseUp();
    return bar->y();
  }
  QWidget client;
  TResizer* bar;
  int grownTo = -1;
};

TEST(Resizer, SnapsToWholeShelfRows) {
  ResizerFixture f(600);
  // The results fit the top rounded to the nearest multiple of 56, halves up, plus 3: 84 is 1.5
  // rows and gives 112 + 3 = 115, and 30 gives 56 + 3 = 59.
  const std::pair<int, int> table[] = {{30, 59}, {86, 115}, {84, 115}, {10, 3}, {0, 3}, {31, 59}, {59, 59}, {143, 171}};
  for (const auto& [released, snapped] : table) {
    EXPECT_EQ(f.Release(released), snapped) << released;
    EXPECT_EQ(f.grownTo, snapped + 14) << "GrowPos is the bar's bottom edge";
  }
}

TEST(Resizer, StaysClearOfTheBottomOfAShortWindow) {
  ResizerFixture f(300);
  // Rounding alone would take 290 to 283, so the bar falls back one row to 227.
  EXPECT_EQ(f.Release(290), 227) << "270 is the bound: 224 + 3";
  // Dragging is held above the bottom by 18 pixels.
  f.bar->DimpleMouseDown(0);
  f.bar->DimpleMouseMove(500);
  EXPECT_EQ(f.bar->y(), 300 - 14 - 18);
  f.bar->DimpleMouseUp();
  // The window gets shorter: the bar moves up to the largest row top that fits.
  f.grownTo = -1;
  f.client.resize(640, 200);
  f.bar->SetBarWidth(600);
  // At the next row top, 171, the bar would end at 185, only 15 pixels above the new bottom.
  EXPECT_EQ(f.bar->y(), 115);
  EXPECT_EQ(f.grownTo, 129);
  EXPECT_EQ(f.bar->Dimple->x(), 600 / 2 - 14);
  f.grownTo = -1;
  f.bar->SetBarWidth(500);
  EXPECT_EQ(f.grownTo, -1) << "a bar that fits stays where it is";
}

TEST(InfoBar, FieldsShareTheWidth) {
  QWidget parent;
  auto* bar = new TInfoBar(&parent);
  bar->resize(499, 19);
  bar->Relayout();
  EXPECT_EQ(bar->DiskPanel->geometry(), QRect(0, 0, 164, 16));
  // Two gaps of 3 leave 493 pixels, which three fields can't share evenly; the middle one takes
  // the odd pixel.
  EXPECT_EQ(bar->MemPanel->geometry(), QRect(167, 0, 165, 16));
  EXPECT_EQ(bar->DirPanel->geometry(), QRect(335, 0, 164, 16));
}

TEST(InfoBar, MemoryAndResourceTexts) {
  QWidget parent;
  auto* bar = new TInfoBar(&parent);
  // Stopped so that no timer tick can come between the calls and the captions checked.
  bar->Timer->stop();
  bar->ShowMemory(50, 1234567);
  EXPECT_EQ(bar->MemPanel->Caption(), "Mem:  1,234,567 k free");
  bar->ShowMemory(50, 999);
  EXPECT_EQ(bar->MemPanel->Caption(), "Mem:  999 k free");
  bar->ShowMemory(12, 999);
  EXPECT_EQ(bar->MemPanel->Caption(), "Low Free Sys. Res. 12%");
  bar->MemPanel->SetCaption("");
  bar->ShowMemory(12, 999);
  EXPECT_EQ(bar->MemPanel->Caption(), "Low Free Sys. Res. 12%") << "rewritten every time while resources are low";
  bar->ShowMemory(13, 999);
  EXPECT_EQ(bar->MemPanel->Caption(), "Mem:  999 k free") << "the figure comes back with the resources";
  bar->ShowItemCount(1234);
  EXPECT_EQ(bar->DirPanel->Caption(), "Directory:  1234 items");
  bar->ShowItemCount(-5);
  EXPECT_EQ(bar->DirPanel->Caption(), "Directory:  File access denied") << "a directory that could not be read";
}

TEST(InfoBar, DiskSpaceOrNoDiskWithoutAnyBox) {
  hvtest::TempDir c;
  dos::DriveTable t = hvtest::TableWithC(c.Path());
  t.Add({'A', dos::DriveKind::Floppy, "", 4, "", false});
  dos::ScopedDosSystem sys(std::move(t));
  hvtest::ModalScript noQuestions;
  QWidget parent;
  auto* bar = new TInfoBar(&parent);
  // Drives count from 0 for A:, so 0 is the floppy without a host directory and 2 is C:.
  bar->ShowDiskFree(0);
  EXPECT_EQ(bar->DiskPanel->Caption(), "No Disk");
  bar->ShowDiskFree(2);
  const std::string text = bar->DiskPanel->Caption().toStdString();
  // The figure depends on the host's disk, so only the text around it is checked.
  EXPECT_EQ(text.rfind("Disk:  ", 0), 0u) << text;
  EXPECT_NE(text.find(" k free"), std::string::npos) << text;
}

}  // namespace

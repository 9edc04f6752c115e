/*
 * Exercises the shelf, a grid of slots that hold one icon each, through saving and loading, drags,
 * file drops, layout and resizing. Drags run through a scripted modal request: DragIcon queues a
 * handler, the icon's mouse methods start the drag, and the handler offers it to a slot with
 * DropOn while it is still in progress. Saved state is checked twice, as raw records and by
 * loading it into a fresh shelf. The fixture sizes the shelf before it calls Arrange, which fits
 * the rows and columns to it.
 */
#include "icons/shelf.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <filesystem>
#include <functional>

#include "icons/file_icon.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "settings/ini_file.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

constexpr QPoint kInside{5, 5};

// Offers the drag in progress to a slot: drag-over, then the drop if accepted.
vcl::DragEnd DropOn(TDropPanel* slot) {
  // A refused drag-over ends the drag as Nowhere, and the drop is not tried.
  if (!slot->Drop()->SimulateDragOver(kInside, vcl::dsDragEnter)) return vcl::DragEnd::Nowhere;
  return slot->Drop()->SimulateDrop(kInside) ? vcl::DragEnd::OnProgramControl : vcl::DragEnd::Nowhere;
}

// Drags an icon with the left button; `play` runs while the drag is in
// progress and says where it ended.
void DragIcon(TFileIcon2& icon, const std::function<vcl::DragEnd()>& play) {
  // The script must exist before the mouse moves, because the drag asks it for a result. The press
  // at x = 10 and the move to 20 begin the drag; the release is sent only after play has returned.
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest&) { return int(play()); });
  icon.IconMouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
  icon.IconMouseMove(Qt::LeftButton, Qt::NoModifier, 20, 10);
  icon.IconMouseUp(Qt::LeftButton, Qt::NoModifier, 20, 10);
}

std::vector<TIniRec> ReadAllRecords(const std::string& file) {
  std::vector<TIniRec> records;
  TIniFile ini(file);
  ini.OpenRead();
  // Records are a fixed 526 bytes long, so the file size gives their number and no end mark is
  // needed.
  for (auto n = std::filesystem::file_size(file) / 526; n > 0; --n) {
    ini.ReadRec();
    records.push_back(ini.IniRec);
  }
  ini.CloseFile();
  return records;
}

// C: on a temp tree with C:\dos holding two files, a long name and a
// directory; a shelf of two rows four columns wide.
class ShelfTest : public ::testing::Test {
 protected:
  // c_ is declared before sys_, so its path is ready here. The shelf gets (400 - 4) / 98 = 4
  // columns, and its 112 pixels of height hold two rows of 56.
  ShelfTest() : sys_(hvtest::TableWithC(c_.Path())) {
    c_.WriteFile("dos/a.txt", "a");
    c_.WriteFile("dos/b.txt", "b");
    c_.WriteFile("dos/Two Words.TXT", "w");
    c_.MakeDir("dos/sub");
    window_.resize(640, 400);
    vcl::Application::SetMainForm(&window_);
    shelf_ = new TShelf(&window_);
    shelf_->resize(400, 2 * 56);
    shelf_->Arrange(400);
  }
  ~ShelfTest() override { vcl::Application::SetMainForm(nullptr); }

  // Puts a file icon for C:\dos\<name> on the slot at (row, column).
  TFileIcon2* Place(TShelf& shelf, int row, int column, const std::string& name = "a.txt ") {
    // The icon starts as a child of the window and is then handed to the slot, so the returned
    // pointer is good only while the slot keeps the icon.
    auto* icon = new TFileIcon2(&window_);
    icon->SetContents("C:\\dos\\", name, 1, ikFile, "");
    shelf.Slot(row, column)->AddIcon(icon, 1, 1);
    return icon;
  }

  // Saves the shelf block followed by a marker record.
  std::string Save(TShelf& shelf) {
    const std::string file = c_ / "shelf.ini";
    TIniFile ini(file);
    ini.OpenWrite();
    shelf.SaveState(ini);
    // Written straight after the block, so that Load can tell whether LoadState stopped at the
    // right record.
    ini.IniRec.Int1 = 4242;
    ini.WriteRec();
    ini.CloseFile();
    return file;
  }

  // Loads a shelf block into a new shelf and checks that exactly the block was read.
  std::unique_ptr<TShelf> Load(const std::string& file) {
    // Arrange is not called here; callers rely on the grid being in place once LoadState has run.
    auto shelf = std::make_unique<TShelf>(&window_);
    shelf->resize(400, 2 * 56);
    TIniFile ini(file);
    ini.OpenRead();
    shelf->LoadState(ini);
    ini.ReadRec();
    EXPECT_EQ(ini.IniRec.Int1, 4242) << "the block was not read to its end";
    ini.CloseFile();
    return shelf;
  }

  hvtest::TempDir c_;
  dos::ScopedDosSystem sys_;
  QWidget window_;
  TShelf* shelf_;
};

TEST_F(ShelfTest, SavesTheGridOfItsHighestRowAndColumnWithIcons) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> icons;
    int rows, cols;
    std::vector<int> cells;  // Int1 of each cell entry's first record, row by row
  };
  // The saved grid is the highest used row by the highest used column. Icons at (1,3) and (2,1)
  // give 2 by 3, so six cells with the third and fourth filled, although (2,3) itself is empty.
  const Case cases[] = {
      {"an empty shelf", {}, 0, 0, {}},
      {"one icon at row 2 column 3", {{2, 3}}, 2, 3, {0, 0, 0, 0, 0, 1}},
      {"rows and columns taken separately", {{1, 3}, {2, 1}}, 2, 3, {0, 0, 1, 1, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TShelf shelf(&window_);
    shelf.resize(400, 2 * 56);
    shelf.Arrange(400);
    for (const auto& [r, c] : k.icons) Place(shelf, r, c);
    const std::string file = Save(shelf);
    const std::vector<TIniRec> records = ReadAllRecords(file);
    // One icon at (2,3) makes 1 + 6 + 1 + 1 = 9 records, while an empty shelf leaves only the
    // header and the marker.
    ASSERT_EQ(records.size(), 1 + k.cells.size() + k.icons.size() + 1) << "header, cells, one chunk per icon, marker";
    EXPECT_EQ(records[0].Int1, k.rows);
    EXPECT_EQ(records[0].Int2, k.cols);
    std::size_t at = 1;
    for (int cell : k.cells) {
      EXPECT_EQ(records[at].Int1, cell) << "record " << at;
      // A filled cell takes two records here, its entry and then its names, so the index moves one
      // further to land on the next cell.
      if (cell == 1) {
        EXPECT_EQ(records[at].Str1.str(), "C:\\dos\\");
        EXPECT_EQ(records[at].Byte6, ikFile);
        EXPECT_EQ(records[at].Int6, 1);
        ++at;  // the chunk of "a.txt "
      }
      ++at;
    }

    std::unique_ptr<TShelf> loaded = Load(file);
    // Covers all eight slots, including those outside the saved grid, which must exist and be
    // empty.
    for (int r = 1; r <= 2; ++r) {
      for (int c = 1; c <= 4; ++c) {
        const bool want = std::count(k.icons.begin(), k.icons.end(), std::make_pair(r, c)) > 0;
        const TDropPanel* slot = loaded->Slot(r, c);
        ASSERT_NE(slot, nullptr) << "the arranged grid";
        EXPECT_EQ(slot->HasIcon, want) << r << "," << c;
        if (!want) continue;
        ASSERT_NE(slot->Icon(), nullptr);
        EXPECT_EQ(slot->Icon()->GetNames(), "a.txt ");
        EXPECT_EQ(slot->Icon()->GetPath(), "C:\\dos\\");
        EXPECT_FALSE(slot->Icon()->CopyIcon);
        EXPECT_TRUE(slot->Icon()->isVisibleTo(loaded.get()));
      }
    }
  }
}

TEST_F(ShelfTest, AnIconMovedToAnotherSlotLeavesItsOldSlotEmptyInTheFile) {
  TFileIcon2* icon = Place(*shelf_, 1, 1, "Two%20Words.TXT ");
  TDropPanel* from = shelf_->Slot(1, 1);
  TDropPanel* to = shelf_->Slot(2, 3);
  DragIcon(*icon, [&] {
    // Seen from inside the drag: the slot already counts as empty, although the icon object is
    // still its child.
    EXPECT_FALSE(from->HasIcon) << "the drag takes the icon away";
    EXPECT_FALSE(icon->isVisibleTo(from));
    return DropOn(to);
  });
  ASSERT_TRUE(to->HasIcon);
  EXPECT_NE(to->Icon(), icon) << "the slot holds a copy";
  EXPECT_EQ(to->Icon()->GetNames(), "Two%20Words.TXT ");
  EXPECT_EQ(from->Icon(), icon) << "the old slot keeps its hidden child until it saves";

  const std::vector<TIniRec> records = ReadAllRecords(Save(*shelf_));
  EXPECT_EQ(from->Icon(), nullptr) << "saving an empty slot lets go of its hidden child";
  // The emptied slot no longer counts, so the grid is that of (2,3) alone: header, six cells, one
  // names record and the marker.
  ASSERT_EQ(records.size(), 1u + 6 + 1 + 1);
  EXPECT_EQ(records[0].Int1, 2);
  EXPECT_EQ(records[0].Int2, 3);
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(records[i].Int1, 0) << i;
  EXPECT_EQ(records[6].Int1, 1);
  // The names are 16 characters long with the closing space, so the field holds 17.
  EXPECT_EQ(records[6].Int4, int(std::string("Two%20Words.TXT ").size()) + 1);
}

TEST_F(ShelfTest, AnEmptySlotTakesACopyOfAnIconDraggedOntoIt) {
  TFileIcon2 source(&window_);
  source.SetContents("C:\\dos\\", "[sub] ", 1, ikDirectory, "");
  source.show();
  TDropPanel* slot = shelf_->Slot(1, 2);
  int cursor = 0;
  DragIcon(source, [&] {
    const vcl::DragEnd end = DropOn(slot);
    // Read inside the handler, while the drag is still on and after the slot has answered it.
    cursor = vcl::Drag::DragCursor();
    return end;
  });
  EXPECT_EQ(cursor, 1) << "the copy cursor for one entry";
  EXPECT_TRUE(source.isVisibleTo(&window_)) << "the path panel's icons stay where they are";
  ASSERT_TRUE(slot->HasIcon);
  // Kept for comparison further down, where the same pointer shows that a refused drag left the
  // slot's icon alone.
  const TFileIcon2* clone = slot->Icon();
  EXPECT_EQ(clone->parentWidget(), slot);
  EXPECT_EQ(clone->geometry(), QRect(1, 1, 100, 52));
  EXPECT_EQ(clone->GetNames(), "[sub] ");
  EXPECT_EQ(clone->LabelText(), "sub");
  EXPECT_FALSE(clone->CopyIcon);
  EXPECT_FALSE(clone->GetNameEdit()->isEnabled());
  EXPECT_FALSE(slot->Drop()->SimulateFilesDropped({c_ / "dos/a.txt"}, kInside)) << "an occupied slot takes no files";

  TFileIcon2 several(&window_);
  several.SetContents("C:\\dos\\", "a.txt b.txt ", 2, ikMultiple, "");
  DragIcon(several, [&] {
    EXPECT_FALSE(slot->Drop()->SimulateDragOver(kInside, vcl::dsDragEnter)) << "an occupied slot";
    const vcl::DragEnd end = DropOn(shelf_->Slot(1, 3));
    cursor = vcl::Drag::DragCursor();
    return end;
  });
  EXPECT_EQ(cursor, 2) << "the copy cursor for several entries";
  EXPECT_EQ(slot->Icon(), clone) << "the occupied slot is unchanged";

  QWidget notAnIcon(&window_);
  hvtest::ModalScript script;
  // A plain widget has no mouse code that starts a drag, so Drag::Begin is called directly; the
  // script still plays the drop.
  script.Then([&](const vcl::ModalRequest&) { return int(DropOn(shelf_->Slot(2, 1))); });
  vcl::Drag::Begin(&notAnIcon, {});
  EXPECT_FALSE(shelf_->Slot(2, 1)->HasIcon) << "only icons land on slots";
}

TEST_F(ShelfTest, AnIconDraggedAwayAndBackIsRestored) {
  TFileIcon2* icon = Place(*shelf_, 1, 1);
  // Turns null if the icon is deleted, so the check in the handler would notice a new icon that
  // happened to get the same address.
  const QPointer<TFileIcon2> alive(icon);
  TDropPanel* slot = shelf_->Slot(1, 1);
  bool dropped = false;
  DragIcon(*icon, [&] {
    const vcl::DragEnd end = DropOn(slot);
    dropped = alive && slot->Icon() == icon;
    return end;
  });
  ASSERT_TRUE(dropped) << "the same icon comes back, not a copy";
  EXPECT_TRUE(slot->HasIcon);
  EXPECT_TRUE(icon->isVisibleTo(slot));
  EXPECT_FALSE(slot->Drop()->SimulateFilesDropped({c_ / "dos/b.txt"}, kInside)) << "occupied again";

  // Ending nowhere empties the slot but leaves the hidden icon object alive, which is why icon can
  // still be queried below.
  DragIcon(*icon, [] { return vcl::DragEnd::Nowhere; });
  EXPECT_FALSE(slot->HasIcon) << "dropped nowhere: the slot is empty";
  EXPECT_FALSE(icon->isVisibleTo(slot));
  EXPECT_TRUE(slot->Drop()->SimulateFilesDropped({c_ / "dos/b.txt"}, kInside)) << "and takes files again";
  EXPECT_EQ(slot->Icon()->GetNames(), "b.txt ");
}

TEST_F(ShelfTest, FilesFromAnotherProgramBuildOneIcon) {
  struct Case {
    const char* what;
    std::vector<std::string> dropped;  // relative to C:, "" for the root
    std::string path, names;
    int count;
    IconKindType kind;
    std::string label;
  };
  // A drive's root has no parent directory, so its icon gets an empty path and the name "C:".
  // Several entries join into one string in the order dropped, each ended by a space, hence the
  // %20 inside a name.
  const Case cases[] = {
      {"one file", {"dos/a.txt"}, "C:\\dos\\", "a.txt ", 1, ikFile, "a.txt "},
      {"one directory", {"dos/sub"}, "C:\\dos\\", "[sub] ", 1, ikDirectory, "sub"},
      {"a drive's root", {""}, "", "C:", 1, ikDrive, "C:"},
      {"three entries, names taken whole",
       {"dos/a.txt", "dos/Two Words.TXT", "dos/sub"},
       "C:\\dos\\", "a.txt Two%20Words.TXT [sub] ", 3, ikMultiple, " 3 Items"},
  };
  int column = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> host;
    for (const std::string& rel : k.dropped) host.push_back(rel.empty() ? c_.Path() : c_ / rel);
    // Each case needs a free slot, since an occupied one refuses files. Slots fill from left to
    // right, four to a row: the first case goes to (1,1), the fourth to (1,4).
    TDropPanel* slot = shelf_->Slot(1 + (column - 1) / 4, 1 + (column - 1) % 4);
    ++column;
    ASSERT_TRUE(slot->Drop()->SimulateFilesDropped(host, kInside));
    ASSERT_TRUE(slot->HasIcon);
    const TFileIcon2* icon = slot->Icon();
    EXPECT_EQ(icon->GetPath(), k.path);
    EXPECT_EQ(icon->GetNames(), k.names);
    EXPECT_EQ(icon->GetNumSelect(), k.count);
    EXPECT_EQ(icon->GetKind(), k.kind);
    EXPECT_EQ(icon->LabelText(), k.label);
    EXPECT_FALSE(icon->CopyIcon);
    EXPECT_NE(icon->PictureKind, TFileIcon2::piGhost) << "the icon finds what it stands for";
  }
  hvtest::TempDir elsewhere;
  // Slot (2,4) is still free, so the refusal comes from the path and not from an occupied slot.
  TDropPanel* slot = shelf_->Slot(2, 4);
  EXPECT_FALSE(slot->FilesDropped({elsewhere.Path() + "/x"})) << "a path no drive holds";
  EXPECT_FALSE(slot->HasIcon);
}

TEST_F(ShelfTest, ArrangeSpreadsSpareWidthAndMarksHiddenIcons) {
  struct Case {
    int width, cols, slotWidth;
  };
  // Columns (width - 4) div 98; the spare pixels spread evenly over them.
  const Case cases[] = {{400, 4, 99}, {300, 3, 98}, {250, 2, 123}, {500, 5, 99}, {60, 1, 98}};
  Place(*shelf_, 2, 4);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    shelf_->Arrange(k.width);
    for (int r = 1; r <= 2; ++r) {
      // Runs to Cols() rather than k.cols, so that columns hidden by a narrower width are checked
      // too.
      for (int c = 1; c <= shelf_->Cols(); ++c) {
        const TDropPanel* slot = shelf_->Slot(r, c);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->isVisibleTo(shelf_), c <= k.cols) << r << "," << c;
        if (c <= k.cols) {
          EXPECT_EQ(slot->geometry(), QRect(k.slotWidth * (c - 1), 56 * (r - 1), k.slotWidth, 56));
        }
      }
    }
    EXPECT_EQ(shelf_->EdgeMarkShown(), k.cols < 4) << "the icon in column 4 is hidden";
  }
  EXPECT_EQ(shelf_->Cols(), 5) << "the grid only grows";
  EXPECT_TRUE(shelf_->Slot(2, 4)->HasIcon);

  // A height of 56 has room for one row; the second is hidden but not removed, so Rows() stays at
  // 2.
  shelf_->resize(500, 56);
  shelf_->Arrange(500);
  EXPECT_FALSE(shelf_->Slot(2, 1)->isVisibleTo(shelf_)) << "a row that no longer fits";
  EXPECT_EQ(shelf_->Rows(), 2);
}

TEST_F(ShelfTest, PassesClicksAndDirectoryUpdatesUp) {
  std::vector<std::string> clicks, updates;
  shelf_->OnIconClick = [&](QObject*, const std::string& path, const std::string& selected) {
    clicks.push_back(path + "|" + selected);
  };
  // The shelf puts itself in as sender, so a listener doesn't see which icon the update came from.
  shelf_->OnDirUpdate = [&](QObject* sender, const std::string& dir) {
    EXPECT_EQ(sender, shelf_);
    updates.push_back(dir);
  };
  TFileIcon2* icon = Place(*shelf_, 1, 2, "b.txt ");
  icon->IconMouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
  icon->Click();
  icon->FireDirUpdate("C:\\dos\\");
  EXPECT_EQ(clicks, std::vector<std::string>{"C:\\dos\\|b.txt "});
  EXPECT_EQ(updates, std::vector<std::string>{"C:\\dos\\"});
}

TEST_F(ShelfTest, TheDimpleGrowsTheShelfOnlyWhenOn) {
  std::vector<int> grown;
  shelf_->OnGrow = [&](QObject*, int pos) { grown.push_back(pos); };
  // With its top at 3, the shelf's bottom edge differs from its height, so the positions reported
  // below can't be mistaken for heights.
  shelf_->move(0, 3);
  shelf_->resize(400, 57);
  shelf_->DimpleMouseDown(0, 5);
  shelf_->DimpleMouseMove(0, 45);
  EXPECT_EQ(shelf_->height(), 57) << "the main window's shelf has its dimple off";
  EXPECT_FALSE(shelf_->Dimple()->isVisibleTo(shelf_));

  shelf_->SetDimpleOn(true);
  EXPECT_TRUE(shelf_->Dimple()->isVisibleTo(shelf_));
  // (pointer moves in the dimple, height while dragging, height after release)
  const struct {
    // From a press at 5, moving to 45 adds 40 to the height of 57, giving 97. The released heights
    // are all 20 plus a multiple of 64: 97 goes down to 84, 252 up to 276, and 12 up to 20.
    int moveTo, dragged, released;
  } cases[] = {{45, 97, 84}, {-40, 12, 20}, {200, 252, 276}};
  for (const auto& k : cases) {
    shelf_->resize(400, 57);
    grown.clear();
    shelf_->DimpleMouseDown(0, 5);
    shelf_->DimpleMouseMove(0, k.moveTo);
    EXPECT_EQ(shelf_->height(), k.dragged);
    EXPECT_EQ(shelf_->Dimple()->y(), k.dragged - 10);
    shelf_->DimpleMouseUp(0, k.moveTo);
    EXPECT_EQ(shelf_->height(), k.released);
    // OnGrow fires once for the move and once for the release, each time with the bottom edge: 100
    // and then 87 in the first case.
    EXPECT_EQ(grown, (std::vector<int>{3 + k.dragged, 3 + k.released}));
  }
}

}  // namespace

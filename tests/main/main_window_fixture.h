/*
 * Gives each window test a machine of its own and helpers that work the window through real mouse
 * clicks. SetUp builds the tree on the host, and the system held by dos_ shows its root directory
 * as drive C:. Start opens a window on that system; StartAt goes on through the columns, where
 * list 1 holds the drives and each later list the contents of the directory chosen in the one
 * before, so the clicks must go from left to right.
 */
#pragma once
// The main window on a C: drive of its own (a temp tree with a home
// directory) and a program directory holding the help file.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "platform/win/system_info.h"
#include "support/temp_dir.h"

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("root/home/me/projects");
    dir_.WriteFile("root/home/me/notes.txt", "n");
    dir_.WriteFile("root/home/me/todo.txt", "t");
    dir_.MakeDir("prog");
    win::SetProgramDirectory(dir_ / "prog");
    std::filesystem::copy_file(std::string(std::getenv("HV_SOURCE_DIR") ? std::getenv("HV_SOURCE_DIR") : ".") +
                                   "/resources/help/Holmvale.hlp",
                               dir_ / "prog/Holmvale.hlp");
    dos_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(dir_ / "root"));
  }
  void TearDown() override { win::SetProgramDirectory(""); }

  std::string IniName() { return dir_ / "prog/holmvale.ini"; }

  std::unique_ptr<TForm1> Start() {
    auto form = std::make_unique<TForm1>();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }
  static void ClickRow(TColumnList* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // visualRect answers in viewport coordinates, so the click is sent to the viewport.
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, r.center());
  }
  static void ClickEntry(TForm1& f, int list, const std::string& text,
                         Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const int row = f.BrowsePanel1->FileList(list)->IndexOfEntry(text);
    // ASSERT_GE leaves only this helper, which must return void for it; the calling test goes on
    // after a missing entry.
    ASSERT_GE(row, 0) << text;
    ClickRow(f.BrowsePanel1->List(list), row, mods);
  }
  static bool MenusEnabled(TForm1& f) {
    return f.File1->menuAction()->isEnabled() && f.Disk1->menuAction()->isEnabled() &&
           f.View1->menuAction()->isEnabled() && f.Options1->menuAction()->isEnabled();
  }
  // Browses C:\home\me and selects `entry` there.
  std::unique_ptr<TForm1> StartAt(const std::string& entry) {
    auto f = Start();
    ClickRow(f->BrowsePanel1->List(1), 0);
    ClickEntry(*f, 2, "[home]");
    ClickEntry(*f, 3, "[me]");
    ClickEntry(*f, 4, entry);
    return f;
  }
  // Gives the machine a floppy drive A: beside C: and makes a blank
  // 1.44 MB image for it (not yet inserted); returns the image's path.
  std::string UseFloppyDriveA() {
    dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
    table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, "", false});
    // The old system goes before the new one is built, so that two never exist at once.
    dos_.reset();
    dos_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
    const std::string image = dir_ / "a.img";
    EXPECT_TRUE(hvtest::MakeImage(image, 1440));
    return image;
  }
  static void WaitForClientWidth(TForm1& f, int width) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.ClientWidth() == width; })) << f.ClientWidth();
  }

  // Declared before dos_ and so destroyed after it: the tree outlives the system that serves it.
  hvtest::TempDir dir_;
  std::unique_ptr<dos::ScopedDosSystem> dos_;
};

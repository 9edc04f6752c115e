// A text file on floppy drive A: double-clicked with the real pointer opens
// in its associated program through the drive's FUSE mount; the program
// (the test's own: it appends a line and saves by renaming a new file
// over the old, as editors do) changes it there, and the disk holds the
// change as mtools reads it and passes fsck.fat -n.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>

#include "desktop_peer.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/fuse/drive_mounts.h"
#include "platform/win/class_store.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "support/require_tool.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

bool FuseUsable() { return ::access("/dev/fuse", R_OK | W_OK) == 0 && hvtest::HaveProgram("fusermount3"); }

// xdotool's clicks of the left button at a point of the screen (two: a
// double-click).
void ClickAt(QPoint at, int clicks) {
  QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
                                "--repeat", QString::number(clicks), "--delay", "80", "1"});
}

TEST(ImageFileOpen, ADoubleClickedFileOnAOpensInItsProgramAndTheSavedChangeIsOnTheDisk) {
  HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
  HV_REQUIRE(FuseUsable(), "FUSE (/dev/fuse, fusermount3) is needed to serve A: to other programs");
  HV_REQUIRE(hvtest::HaveProgram("mtype") && hvtest::HaveProgram("fsck.fat"), "mtools and dosfstools check the disk");
  hvtest::TempDir dir;
  hvtest::ScopedEnv env;
  env.Set("MTOOLS_SKIP_CHECK", "1");
  const std::string runtime = dir / "runtime";
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  env.Set("XDG_RUNTIME_DIR", runtime);
  // The disk, with the file put on it by mtools.
  const std::string image = dir / "a.img";
  ASSERT_EQ(hvtest::RunProgram({"mkfs.fat", "-C", image, "1440"}).exitCode, 0);
  const std::string text = dir.WriteFile("readme.txt", "first line\n");
  ASSERT_EQ(hvtest::RunProgram({"mcopy", "-i", image, text, "::/README.TXT"}).exitCode, 0);
  // The program: appends a line through a new file renamed over the old,
  // then says it is done beside itself.
  const std::string editor = dir.WriteFile("root/bin/appender",
                                           "#!/bin/sh\n{ cat \"$1\" && echo 'added by the program'; } > \"$1.new~\" &&\n"
                                           "mv \"$1.new~\" \"$1\" && echo \"$1\" > \"$0.done\"\n");
  ::chmod(editor.c_str(), 0755);
  dir.MakeDir("prog");
  win::SetProgramDirectory(dir / "prog");
  win::ClassSeed seed{[] { return std::string("test desktop"); }, [] { return std::vector<win::SeedKey>{}; }};
  win::ScopedClassStore store(dir / "classes.reg", seed);
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".txt\\shell\\open\\command", win::REG_SZ, "C:\\bin\\appender %1");

  dos::DriveTable table = hvtest::TableWithC(dir / "root");
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, image, false});
  dos::ScopedDosSystem sys(std::move(table));
  {
    hvfuse::DriveMounts mounts;
    mounts.Sync(dos::System().Drives());
    const std::string served = hvfuse::DriveMounts::MountRoot() + "/A";
    ASSERT_TRUE(hvtest::WaitUntil([&] { return std::filesystem::exists(served + "/README.TXT"); }))
        << "A: is not served at " << served;
    TForm1 form;
    form.setGeometry(100, 100, 560, 420);
    form.show();
    ASSERT_TRUE(hvtest::WaitUntil([&] { return form.isVisible(); }));
    TDriveList* drives = form.BrowsePanel1->DriveList();
    int driveA = -1;
    for (int i = 0; i < drives->Count(); ++i)
      if (drives->EntryText(i) == "a:" || drives->EntryText(i) == "A:") driveA = i;
    ASSERT_GE(driveA, 0);
    ClickAt(drives->viewport()->mapToGlobal(drives->visualRect(drives->model()->index(driveA, 0)).center()), 1);
    TBrowseList* root = nullptr;
    ASSERT_TRUE(hvtest::WaitUntil([&] {
      root = form.BrowsePanel1->FileList(2);
      return root && root->IndexOfEntry("readme.txt") >= 0;
    })) << "A:'s root never listed readme.txt";
    const QRect row = root->visualRect(root->model()->index(root->IndexOfEntry("readme.txt"), 0));
    ClickAt(root->viewport()->mapToGlobal(row.center()), 2);
    const std::string done = editor + ".done";
    ASSERT_TRUE(hvtest::WaitUntil([&] { return std::filesystem::exists(done); }, 20000)) << "the program never saved";
    // The name as the list shows it: FAT names compare without regard to case.
    EXPECT_EQ(hvtest::ReadFile(done), served + "/readme.txt\n") << "the program was given the file in the mount";
    mounts.WithdrawAll();
  }
  win::SetProgramDirectory("");
  const hvtest::ProgramResult typed = hvtest::RunProgram({"mtype", "-i", image, "::/README.TXT"}, false);
  EXPECT_EQ(typed.output, "first line\nadded by the program\n");
  const hvtest::ProgramResult fsck = hvtest::RunProgram({"fsck.fat", "-n", image});
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  const hvtest::ProgramResult listed = hvtest::RunProgram({"mdir", "-/", "-b", "-a", "-i", image, "::/"});
  EXPECT_EQ(listed.output.find("new~"), std::string::npos) << "the program's scratch file is gone: " << listed.output;
}

}  // namespace

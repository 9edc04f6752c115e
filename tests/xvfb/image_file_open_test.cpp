// Files on floppy drive A: used by other programs through the drive's
// FUSE mount, with the real pointer: a text file double-clicked opens in
// its associated program (the test's own: it appends a line and saves by
// renaming a new file over the old, as editors do), and the disk holds
// the change as mtools reads it and passes fsck.fat -n; a file dragged
// onto Mousepad (a GTK program) opens there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <memory>

#include "desktop_peer.h"
#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/drag_drop.h"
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

// Floppy drive A: beside C:, its disk holding README.TXT ("first line"),
// served to other programs from a runtime directory of the test's own.
class ImageDriveOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    HV_REQUIRE(hvtest::HaveXdotool(), "xdotool is needed to move the pointer");
    HV_REQUIRE(FuseUsable(), "FUSE (/dev/fuse, fusermount3) is needed to serve A: to other programs");
    HV_REQUIRE(hvtest::HaveProgram("mtype") && hvtest::HaveProgram("fsck.fat"), "mtools and dosfstools check the disk");
    env_.Set("MTOOLS_SKIP_CHECK", "1");
    const std::string runtime = dir_ / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    env_.Set("XDG_RUNTIME_DIR", runtime);
    image_ = dir_ / "a.img";
    ASSERT_EQ(hvtest::RunProgram({"mkfs.fat", "-C", image_, "1440"}).exitCode, 0);
    const std::string text = dir_.WriteFile("readme.txt", "first line\n");
    ASSERT_EQ(hvtest::RunProgram({"mcopy", "-i", image_, text, "::/README.TXT"}).exitCode, 0);
    dir_.MakeDir("root");
    dir_.MakeDir("prog");
    win::SetProgramDirectory(dir_ / "prog");
    dos::DriveTable table = hvtest::TableWithC(dir_ / "root");
    table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, image_, false});
    sys_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
    mounts_ = std::make_unique<hvfuse::DriveMounts>();
    mounts_->Sync(dos::System().Drives());
    served_ = hvfuse::DriveMounts::MountRoot() + "/A";
    ASSERT_TRUE(hvtest::WaitUntil([&] { return std::filesystem::exists(served_ + "/README.TXT"); }))
        << "A: is not served at " << served_;
  }
  void TearDown() override { EndServing(); }
  // Closes the window and takes the mount down (harmless twice).
  void EndServing() {
    form_.reset();
    if (mounts_) mounts_->WithdrawAll();
    mounts_.reset();
    sys_.reset();
    win::SetProgramDirectory("");
  }

  // The window at `geometry`, browsing A:'s root (chosen with the pointer);
  // nullptr (and a failure) when readme.txt does not show there.
  TBrowseList* ShowDriveA(QRect geometry) {
    form_ = std::make_unique<TForm1>();
    form_->setGeometry(geometry);
    form_->show();
    EXPECT_TRUE(hvtest::WaitUntil([&] { return form_->isVisible(); }));
    TDriveList* drives = form_->BrowsePanel1->DriveList();
    for (int i = 0; i < drives->Count(); ++i)
      if (drives->EntryText(i) == "a:" || drives->EntryText(i) == "A:")
        ClickAt(drives->viewport()->mapToGlobal(drives->visualRect(drives->model()->index(i, 0)).center()), 1);
    TBrowseList* root = nullptr;
    const bool listed = hvtest::WaitUntil([&] {
      root = form_->BrowsePanel1->FileList(2);
      return root && root->IndexOfEntry("readme.txt") >= 0;
    });
    EXPECT_TRUE(listed) << "A:'s root never listed readme.txt";
    return listed ? root : nullptr;
  }
  static QPoint EntryOnScreen(TBrowseList* list, const std::string& name) {
    return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(list->IndexOfEntry(name), 0)).center());
  }
  void ExpectDiskClean() {
    const hvtest::ProgramResult fsck = hvtest::RunProgram({"fsck.fat", "-n", image_});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  }

  hvtest::TempDir dir_;
  hvtest::ScopedEnv env_;
  std::string image_, served_;
  std::unique_ptr<dos::ScopedDosSystem> sys_;
  std::unique_ptr<hvfuse::DriveMounts> mounts_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(ImageDriveOnDisplay, ADoubleClickedFileOnAOpensInItsProgramAndTheSavedChangeIsOnTheDisk) {
  // The program: appends a line through a new file renamed over the old,
  // then says it is done beside itself.
  const std::string editor = dir_.WriteFile("root/bin/appender",
                                            "#!/bin/sh\n{ cat \"$1\" && echo 'added by the program'; } > \"$1.new~\" &&\n"
                                            "mv \"$1.new~\" \"$1\" && echo \"$1\" > \"$0.done\"\n");
  ::chmod(editor.c_str(), 0755);
  win::ClassSeed seed{[] { return std::string("test desktop"); }, [] { return std::vector<win::SeedKey>{}; }};
  win::ScopedClassStore store(dir_ / "classes.reg", seed);
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".txt\\shell\\open\\command", win::REG_SZ, "C:\\bin\\appender %1");

  TBrowseList* root = ShowDriveA({100, 100, 560, 420});
  ASSERT_TRUE(root);
  ClickAt(EntryOnScreen(root, "readme.txt"), 2);
  const std::string done = editor + ".done";
  ASSERT_TRUE(hvtest::WaitUntil([&] { return std::filesystem::exists(done); }, 20000)) << "the program never saved";
  // The name as the list shows it: FAT names compare without regard to case.
  EXPECT_EQ(hvtest::ReadFile(done), served_ + "/readme.txt\n") << "the program was given the file in the mount";
  EndServing();
  const hvtest::ProgramResult typed = hvtest::RunProgram({"mtype", "-i", image_, "::/README.TXT"}, false);
  EXPECT_EQ(typed.output, "first line\nadded by the program\n");
  ExpectDiskClean();
  const hvtest::ProgramResult listed = hvtest::RunProgram({"mdir", "-/", "-b", "-a", "-i", image_, "::/"});
  EXPECT_EQ(listed.output.find("new~"), std::string::npos) << "the program's scratch file is gone: " << listed.output;
}

// The title of the first visible window of a process ("" when none shows
// within the wait).
QString WindowTitleOf(qint64 pid) {
  QProcess find;
  find.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)});
  if (!find.waitForFinished(15000)) return {};
  const QString window = QString::fromUtf8(find.readAllStandardOutput()).split('\n').value(0).trimmed();
  if (window.isEmpty()) return {};
  QProcess name;
  name.start("xdotool", {"getwindowname", window});
  name.waitForFinished(5000);
  return QString::fromUtf8(name.readAllStandardOutput()).trimmed();
}

TEST_F(ImageDriveOnDisplay, AFileDraggedFromAOntoMousepadOpensThere) {
  HV_REQUIRE(hvtest::HaveProgram("mousepad"), "Mousepad is the GTK program the file is dropped on");
  QProcess mousepad;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(dir_ / "home"));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_ / "home/.config"));
  env.insert("GSETTINGS_BACKEND", "memory");
  mousepad.setProcessEnvironment(env);
  mousepad.start("mousepad", {});
  ASSERT_TRUE(mousepad.waitForStarted());
  struct Ender {
    QProcess& p;
    ~Ender() {
      p.kill();
      p.waitForFinished(5000);
    }
  } ender{mousepad};
  ASSERT_FALSE(WindowTitleOf(mousepad.processId()).isEmpty()) << "Mousepad's window never showed";
  // Mousepad's window opens at the screen's top left (640x480); the
  // file manager's beside it.
  TBrowseList* root = ShowDriveA({700, 100, 560, 420});
  ASSERT_TRUE(root);
  hvtest::StartPointerDrag(EntryOnScreen(root, "readme.txt"), QPoint(320, 260));
  EXPECT_TRUE(hvtest::WaitUntil([&] { return !vcl::Drag::Source(); }, 15000)) << "the drag never ended";
  QString title;
  EXPECT_TRUE(hvtest::WaitUntil(
      [&] {
        title = WindowTitleOf(mousepad.processId());
        return title.contains("readme.txt");
      },
      15000))
      << "Mousepad's title: " << title.toStdString();
}

}  // namespace

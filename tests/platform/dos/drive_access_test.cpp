// What the drive interface gives the layers above for host access: links,
// special files, execute permission (the program-file rule), new files that
// never replace anything, the fast whole-file copy, the readiness of an
// empty floppy drive and the change stamp, on a host drive and a floppy
// drive alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/program_file.h"
#include "platform/fat/image_tools.h"
#include "support/as_unprivileged_user.h"
#include "support/temp_dir.h"

namespace {

// C: a host tree, A: a 360 KB floppy image, B: a floppy unit without a disk.
class DriveAccess : public ::testing::Test {
 protected:
  DriveAccess() : sys_(MakeTable()) {}

  dos::DriveTable MakeTable() {
    c_.WriteFile("doc.txt", "text");
    ::chmod(c_.WriteFile("tool", "#!/bin/sh\n").c_str(), 0755);
    c_.MakeDir("dir.exe");
    c_.MakeDir("tree/sub");
    image_ = images_ / "floppy.img";
    hvtest::MakeImage(image_, 360);
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'A', dos::DriveKind::Floppy, "", 1, image_, false});
    t.Add({'B', dos::DriveKind::Floppy, "", 1, "", false});
    return t;
  }

  static int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const dos::EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  }

  void Write(const std::string& path, const std::string& bytes) {
    auto out = sys_->Open(path, dos::OpenMode::Create);
    out->Write(bytes.data(), bytes.size());
    out->Close();
  }
  std::string Read(const std::string& path) {
    auto in = sys_->Open(path, dos::OpenMode::Read);
    std::string bytes(std::size_t(in->Size()), '\0');
    bytes.resize(in->Read(bytes.data(), bytes.size()));
    return bytes;
  }

  hvtest::TempDir c_, images_;
  std::string image_;
  dos::ScopedDosSystem sys_;
};

TEST_F(DriveAccess, LinksAreReadAndMadeOnHostDrivesOnly) {
  EXPECT_TRUE(sys_->HoldsLinks("C:\\"));
  EXPECT_FALSE(sys_->HoldsLinks("A:\\"));
  sys_->MakeLink("C:\\to-doc", "doc.txt");
  sys_->MakeLink("C:\\nowhere", "../../no such file");
  EXPECT_EQ(sys_->ReadLink("C:\\to-doc"), "doc.txt");
  EXPECT_EQ(sys_->ReadLink("C:\\nowhere"), "../../no such file");
  EXPECT_EQ(sys_->ReadLink("C:\\doc.txt"), std::nullopt);
  EXPECT_EQ(sys_->ReadLink("C:\\missing"), std::nullopt);
  const std::string longTarget(1000, 'x');  // longer than a first read's room
  sys_->MakeLink("C:\\long", longTarget);
  EXPECT_EQ(sys_->ReadLink("C:\\long"), longTarget);
  // A link never replaces an entry; a floppy holds none.
  EXPECT_NE(ErrorOf([&] { sys_->MakeLink("C:\\doc.txt", "tool"); }), 0);
  EXPECT_EQ(hvtest::ReadFile(c_ / "doc.txt"), "text");
  EXPECT_EQ(ErrorOf([&] { sys_->MakeLink("A:\\LINK", "X"); }), dos::deAccessDenied);
  // A link's entry says it is one; its target's status is what it shows.
  const auto link = sys_->Find("C:\\to-doc"), dangling = sys_->Find("C:\\nowhere");
  ASSERT_TRUE(link && dangling);
  EXPECT_TRUE(link->symlink && dangling->symlink);
  EXPECT_EQ(link->size, 4);
  EXPECT_FALSE(dangling->special);
}

TEST_F(DriveAccess, SpecialFilesAreMarkedAndNeverOpened) {
  ASSERT_EQ(::mkfifo((c_ / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("pipe", (c_ / "to-pipe").c_str()), 0);
  for (const char* path : {"C:\\pipe", "C:\\to-pipe"}) {
    const auto e = sys_->Find(path);
    ASSERT_TRUE(e) << path;
    EXPECT_TRUE(e->special) << path;
    EXPECT_EQ(ErrorOf([&] { sys_->Open(path, dos::OpenMode::Read); }), dos::deAccessDenied) << path;
  }
  EXPECT_FALSE(sys_->Find("C:\\doc.txt")->special);
  EXPECT_FALSE(sys_->Find("C:\\tree")->special);
}

TEST_F(DriveAccess, ProgramFilesByExtensionOrByExecutePermission) {
  Write("A:\\SETUP.EXE", "MZ");
  Write("A:\\TOOL", "#!/bin/sh\n");
  Write("A:\\RUN.BAT", "@echo off");
  ::chmod((c_ / "doc.txt").c_str(), 0644);
  const struct {
    const char* path;
    bool program;
  } table[] = {
      {"C:\\tool", true},           // execute permission, no extension
      {"C:\\doc.txt", false},
      {"C:\\dir.exe", false},       // a directory is never a program
      {"C:\\new.COM", true},        // not there: the extension decides
      {"C:\\new.txt", false},
      {"A:\\SETUP.EXE", true},
      {"A:\\run.bat", true},
      {"A:\\TOOL", false},          // a floppy has no execute permission
      {"B:\\GAME.PIF", true},       // no disk: the extension alone
      {"C:\\dir.exe\\file", false}, // a program extension of a directory on the way is not the file's
  };
  for (const auto& row : table) EXPECT_EQ(dos::IsProgramFile(row.path), row.program) << row.path;
  EXPECT_TRUE(sys_->Find("C:\\tool")->executable);
  EXPECT_FALSE(sys_->Find("A:\\TOOL")->executable);
  // The search record carries it to the lists.
  dos::TSearchRec rec;
  ASSERT_EQ(sys_->FindFirst("C:\\tool", dos::faAnyFile, rec), 0);
  EXPECT_TRUE(rec.Executable);
  sys_->FindClose(rec);
  // MarkExecutable gives execute permission where a file is readable.
  ::chmod((c_ / "doc.txt").c_str(), 0640);
  sys_->MarkExecutable("C:\\doc.txt");
  struct stat st;
  ASSERT_EQ(::stat((c_ / "doc.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  sys_->MarkExecutable("A:\\TOOL");  // nothing to give there, and no failure
}

TEST_F(DriveAccess, CreateNewNeverReplacesAnEntry) {
  sys_->MakeLink("C:\\dangling", "no such file");
  Write("A:\\KEEP.TXT", "kept");
  for (const char* path : {"C:\\doc.txt", "C:\\dangling", "C:\\tree", "A:\\KEEP.TXT", "A:\\keep.txt"})
    EXPECT_EQ(ErrorOf([&] { sys_->Open(path, dos::OpenMode::CreateNew); }), dos::deFileExists) << path;
  EXPECT_EQ(hvtest::ReadFile(c_ / "doc.txt"), "text");
  EXPECT_EQ(Read("A:\\KEEP.TXT"), "kept");
  EXPECT_FALSE(hvtest::Exists(c_ / "no such file"));
  for (const char* path : {"C:\\fresh.txt", "A:\\FRESH.TXT"}) {
    auto out = sys_->Open(path, dos::OpenMode::CreateNew);
    out->Write("new", 3);
    out->Close();
    EXPECT_EQ(Read(path), "new") << path;
  }
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

TEST_F(DriveAccess, FastCopyBetweenEveryPairOfDrives) {
  std::mt19937 rng(5);
  std::string bytes(300 * 1024 + 17, '\0');  // more than a cluster run, not a whole number of them
  for (char& b : bytes) b = char(rng());
  Write("C:\\big.bin", bytes);
  const struct {
    const char* from;
    const char* to;
  } table[] = {
      {"C:\\big.bin", "C:\\tree\\copy.bin"},  // the kernel copies
      {"C:\\big.bin", "A:\\BIG.BIN"},         // the floppy's own blocks
      {"A:\\BIG.BIN", "C:\\back.bin"},
  };
  for (const auto& row : table) {
    auto in = sys_->Open(row.from, dos::OpenMode::Read);
    auto out = sys_->Open(row.to, dos::OpenMode::CreateNew);
    std::size_t copied = 0;
    // In pieces, as the copy loop asks, the last one reaching the end.
    for (std::size_t got = 1; got > 0;) copied += got = out->CopyFrom(*in, 100 * 1024);
    out->Close();
    EXPECT_EQ(copied, bytes.size()) << row.to;
    EXPECT_EQ(Read(row.to), bytes) << row.to;
  }
  EXPECT_EQ(hvtest::Fsck(image_), 0);
  std::string viaMtools;
  ASSERT_TRUE(hvtest::MtoolsRead(image_, "BIG.BIN", viaMtools));
  EXPECT_EQ(viaMtools, bytes);
}

TEST_F(DriveAccess, AFloppyDriveWithoutADiskIsNotReadyAndFindsNothing) {
  dos::Drive* b = sys_->Drives().Find(1);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->Fs().Ready());
  EXPECT_EQ(sys_->Find("B:\\"), std::nullopt);
  EXPECT_EQ(sys_->Find("B:\\X.TXT"), std::nullopt);
  EXPECT_FALSE(sys_->Exists("B:\\X.TXT"));
  EXPECT_TRUE(sys_->Drives().Find(0)->Fs().Ready());
}

// The change stamp watchers poll: a floppy drive's changes with a write
// through it and with another program's write to the image; a host drive
// has none (its directories are watched by the kernel).
TEST_F(DriveAccess, AFloppyDriveAnswersChangedSinceAHostDriveDoesNot) {
  EXPECT_EQ(sys_->Drives().FindLetter('C')->Fs().ChangeStamp(), std::nullopt);
  dos::FileSystem& a = sys_->Drives().FindLetter('A')->Fs();
  const std::optional<std::uint64_t> before = a.ChangeStamp();
  ASSERT_TRUE(before);
  EXPECT_EQ(a.ChangeStamp(), before);  // asking changes nothing
  Write("A:\NEW.TXT", "new");
  const std::optional<std::uint64_t> written = a.ChangeStamp();
  EXPECT_NE(written, before);
  hvtest::MakeImage(image_, 360);  // another program formats the image anew
  EXPECT_NE(a.ChangeStamp(), written);
}

// A host drive is ready when its root can be opened: nothing is listed to
// find that out. Asked as an ordinary user, whom permissions stop.
TEST(HostDriveReady, IsWhetherTheRootCanBeOpened) {
  hvtest::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  dir.MakeDir("root");
  dir.WriteFile("file", "not a directory");
  dir.MakeDir("closed");
  ::chmod((dir / "closed").c_str(), 0);
  struct Case {
    const char* what;
    std::string root;
    bool ready;
  };
  const std::vector<Case> cases = {
      {"a directory", dir / "root", true},
      {"a missing directory", dir / "gone", false},
      {"a file", dir / "file", false},
      {"a directory that cannot be read", dir / "closed", false},
  };
  const int ready = hvtest::AsUnprivilegedUser([&] {
    int bits = 0;
    for (std::size_t i = 0; i < cases.size(); ++i)
      if (dos::HostFileSystem(cases[i].root).Ready()) bits |= 1 << i;
    return bits;
  });
  ASSERT_GE(ready, 0) << "could not ask as an ordinary user";
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ((ready >> i & 1) != 0, cases[i].ready) << cases[i].what;
  ::chmod((dir / "closed").c_str(), 0700);
}

TEST_F(DriveAccess, WhereAnEntryReallyLiesFollowsItsLinks) {
  ASSERT_EQ(::symlink((c_ / "tree").c_str(), (c_ / "shortcut").c_str()), 0);
  EXPECT_TRUE(sys_->LiesInside("C:\\shortcut\\sub", "C:\\tree"));
  EXPECT_TRUE(sys_->LiesInside("C:\\shortcut\\sub\\new", "C:\\tree"));  // not there yet
  EXPECT_TRUE(sys_->LiesInside("C:\\tree\\sub", "C:\\shortcut"));
  EXPECT_FALSE(sys_->LiesInside("C:\\tree", "C:\\shortcut"));  // the same directory is not inside itself
  EXPECT_FALSE(sys_->LiesInside("C:\\dir.exe", "C:\\tree"));
  EXPECT_FALSE(sys_->LiesInside("A:\\SUB", "A:\\"));  // a floppy's paths tell by their text alone
}

}  // namespace

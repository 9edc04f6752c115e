// Several programs on one floppy image: hvtool processes putting files at
// the same time as the window's copy engine, and a running emulator (QEMU)
// holding the image as its floppy disk, or a hard-disk image as its disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fileops/file_copy.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/qemu_monitor.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace hvtest {
namespace {

std::string Hvtool() {
  const char* bin = std::getenv("HV_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/hvtool";
}

// C: on the host directory of the test, A: on the image.
dos::DriveTable Drives(const TempDir& host, const std::string& image) {
  dos::DriveTable table = TableWithC(host.Path());
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, image, false});
  return table;
}

// "C:\dir\name" for a file of the host directory (C: is its root).
std::string OnC(const std::string& name) { return "C:\\" + name; }

// One put and whether it said it succeeded.
struct Put {
  std::string name;  // in the image, under SUB
  std::string host;  // the file it was put from
  bool reported = false;
};

class ImageWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    bios::ResetMachine();
    FreshImage();
  }
  void TearDown() override { bios::ResetMachine(); }

  // A new 1.44 MB image with an empty directory SUB.
  void FreshImage() {
    image_ = dir_ / "a.img";
    ASSERT_TRUE(MakeImage(image_, 1440));
    ASSERT_EQ(RunProgram({Hvtool(), "fat", image_, "mkdir", "SUB"}).exitCode, 0);
  }

  // `count` files of distinct contents for one writer.
  std::vector<Put> Files(const std::string& writer, int count) {
    std::vector<Put> puts;
    for (int i = 0; i < count; ++i) {
      Put p;
      p.name = writer + " file " + std::to_string(i) + ".txt";
      p.host = dir_.WriteFile(writer + "-" + std::to_string(i), p.name + std::string(100 + i * 37, char('a' + i % 26)));
      puts.push_back(p);
    }
    return puts;
  }

  TempDir dir_;
  std::string image_;
};

TEST_F(ImageWriters, EveryPutThatSucceededIsOnTheDiskWholeWithTwoOrThreeWritersAtOnce) {
  for (const int writers : {2, 3}) {
    FreshImage();
    std::vector<std::vector<Put>> work;
    for (int w = 0; w < writers; ++w) work.push_back(Files("w" + std::to_string(writers) + std::to_string(w), 60));
    std::vector<Put> mine = Files("in process " + std::to_string(writers), 30);
    std::vector<std::thread> threads;
    for (std::vector<Put>& puts : work)
      threads.emplace_back([&puts, this] {
        for (Put& p : puts) p.reported = RunProgram({Hvtool(), "fat", image_, "put", p.host, "SUB/" + p.name}).exitCode == 0;
      });
    {
      // The window's copy engine on A:, writing at the same time.
      const dos::ScopedDosSystem system(Drives(dir_, image_));
      for (Put& p : mine) {
        try {
          CopyFile(OnC(p.host.substr(dir_.Path().size() + 1)), "A:\\SUB\\" + p.name);
          p.reported = true;
        } catch (const std::exception& e) {
          ADD_FAILURE() << p.name << ": " << e.what();
        }
      }
    }
    for (std::thread& t : threads) t.join();
    work.push_back(mine);
    std::size_t succeeded = 0;
    for (const std::vector<Put>& puts : work) {
      for (const Put& p : puts) {
        EXPECT_TRUE(p.reported) << p.name;
        if (!p.reported) continue;
        ++succeeded;
        std::string onDisk;
        EXPECT_TRUE(MtoolsRead(image_, "/SUB/" + p.name, onDisk)) << p.name;
        EXPECT_TRUE(onDisk == ReadFile(p.host)) << p.name;
      }
    }
    // Nothing else is there: no entry that a failed put left behind.
    std::string listing;
    ASSERT_EQ(RunTool({"mdir", "-i", image_, "-b", "::/SUB"}, &listing), 0);
    EXPECT_EQ(std::size_t(std::count(listing.begin(), listing.end(), '\n')), succeeded);
    std::string report;
    EXPECT_EQ(Fsck(image_, &report), 0) << writers << " writers: " << report;
  }
}

// qemu-system-i386 with the image as its floppy disk (or, with `hardDisk`,
// its first hard disk), the machine stopped before its first instruction:
// the disk is open and locked, nothing runs.
class Emulator {
 public:
  Emulator(const std::string& image, const std::string& log, bool hardDisk = false)
      : log_(log), qemu_(Arguments(image, hardDisk), log) {}
  // Whether the emulator holds the image (a lock of its own that keeps an
  // exclusive one from being taken) once its monitor says the machine is
  // set up, its disks open.
  bool HoldsImage(const std::string& image) {
    if (!qemu_.Answered(std::chrono::seconds(20))) return false;
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const bool holds = bios::ImageLock::Conflicts(fd, bios::LockMode::kExclusive);
    ::close(fd);
    return holds;
  }
  // The exit status once it has ended (-1: still running after `limit`,
  // or ended by a signal).
  int Exit(std::chrono::seconds limit) { return qemu_.Exit(limit); }
  std::string Log() const { return ReadFile(log_); }

 private:
  static std::vector<std::string> Arguments(const std::string& image, bool hardDisk) {
    std::vector<std::string> args{"-display", "none", "-nodefaults", "-machine", "pc", "-S"};
    if (hardDisk)
      args.insert(args.end(), {"-drive", "file=" + image + ",format=raw,if=ide"});
    else
      args.insert(args.end(), {"-fda", image});
    return args;
  }

  std::string log_;
  QemuMonitor qemu_;
};

class WithEmulator : public ImageWriters {
 protected:
  void SetUp() override {
    ImageWriters::SetUp();
    HV_REQUIRE(HaveProgram("qemu-system-i386"), "qemu-system-i386 is not installed (Debian: qemu-system-x86)");
  }
};

TEST_F(WithEmulator, WritesAreRefusedWhileItRunsNamingTheImageAndReadsGoOn) {
  const std::string host = dir_.WriteFile("new.txt", "not to be written");
  Emulator qemu(image_, dir_ / "qemu.log");
  ASSERT_TRUE(qemu.HoldsImage(image_)) << qemu.Log();
  const std::string before = ReadFile(image_);
  const ProgramResult put = RunProgram({Hvtool(), "fat", image_, "put", host, "NEW.TXT"});
  EXPECT_NE(put.exitCode, 0);
  EXPECT_NE(put.output.find(image_), std::string::npos) << put.output;
  EXPECT_NE(put.output.find("another program (an emulator, for example)"), std::string::npos) << put.output;
  {
    const dos::ScopedDosSystem system(Drives(dir_, image_));
    try {
      CopyFile(OnC("new.txt"), "A:\\NEW.TXT");
      ADD_FAILURE() << "the copy reported success";
    } catch (const std::exception& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(image_), std::string::npos) << text;
      EXPECT_NE(text.find("another program (an emulator, for example)"), std::string::npos) << text;
    }
  }
  // The disk verbs that write: each names the image, none changes it.
  const std::string other = dir_ / "other.img";
  ASSERT_TRUE(MakeImage(other, 1440));
  const std::vector<std::vector<std::string>> writes{
      {"format", image_, "--type", "4"}, {"label", image_, "NEWLABEL"}, {"diskcopy", other, image_}};
  for (std::vector<std::string> args : writes) {
    args.insert(args.begin(), Hvtool());
    const ProgramResult r = RunProgram(args);
    EXPECT_NE(r.exitCode, 0) << args[1];
    EXPECT_NE(r.output.find(image_ + " in drive"), std::string::npos) << args[1] << ": " << r.output;
  }
  // Reading takes a shared lock, which meets the emulator's.
  const ProgramResult ls = RunProgram({Hvtool(), "fat", image_, "ls", "SUB"});
  EXPECT_EQ(ls.exitCode, 0) << ls.output;
  EXPECT_TRUE(ReadFile(image_) == before);
}

TEST_F(WithEmulator, APartitionOfTheHardDiskItRunsIsReadButNotWritten) {
  const std::string disk = dir_ / "hd.img";
  const ProgramResult made = RunProgram({Hvtool(), "mkimage", disk, "--size", "40M", "--fat", "32"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  Emulator qemu(disk, dir_ / "qemu.log", true);
  ASSERT_TRUE(qemu.HoldsImage(disk)) << qemu.Log();
  const std::string before = ReadFile(disk);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"fat", disk + "@1", "mkdir", "NEW"}, {"label", disk + "@1", "NEWLABEL"}}) {
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), Hvtool());
    const ProgramResult r = RunProgram(argv);
    EXPECT_NE(r.exitCode, 0) << args[0];
    EXPECT_NE(r.output.find(disk), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("another program (an emulator, for example)"), std::string::npos) << r.output;
  }
  const ProgramResult ls = RunProgram({Hvtool(), "fat", disk + "@1", "ls"});
  EXPECT_EQ(ls.exitCode, 0) << ls.output;
  EXPECT_TRUE(ReadFile(disk) == before);
}

TEST_F(WithEmulator, ItCannotStartWhileAnOperationHoldsTheImage) {
  bios::Unit(0).SetDriveType(4);
  ASSERT_TRUE(bios::Unit(0).Insert(image_));
  const bios::ImageLock::Guard hold = bios::Unit(0).Hold(bios::LockMode::kExclusive);
  ASSERT_TRUE(hold.Held());
  Emulator qemu(image_, dir_ / "qemu.log");
  EXPECT_GT(qemu.Exit(std::chrono::seconds(20)), 0) << qemu.Log();
  EXPECT_NE(qemu.Log().find("lock"), std::string::npos) << qemu.Log();
}

}  // namespace
}  // namespace hvtest

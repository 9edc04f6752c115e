// One image used by several writers at once: two windows (two units on one
// path), two threads of one process, and another program holding the
// image. Each sees the others' work, none writes from stale tables, and a
// refused hold names the image.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/floppy_drive.h"
#include "platform/fat/fat_fixture.h"
#include "platform/fat/forwarding_device.h"

namespace hvtest {
namespace {

// A device that counts how often the boot sector is read: once for every
// time the volume reads its tables afresh.
class CountingDevice final : public ForwardingDevice {
 public:
  explicit CountingDevice(bios::FloppyUnit& unit) : ForwardingDevice(unitDevice_), unitDevice_(unit) {}
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    if (lba == 0) ++bootReads;
    return ForwardingDevice::Read(lba, count, out);
  }
  int bootReads = 0;

 private:
  fat::UnitDevice unitDevice_;
};

// One window on the image: a unit of its own, and the volume on it.
struct Window {
  explicit Window(const std::string& image) : unit(0), device(unit), volume(device, [] { return PinnedTime(); }) {
    unit.SetDriveType(4);
    EXPECT_TRUE(unit.Insert(image));
  }
  void Put(const std::string& path, const std::string& contents) {
    auto f = volume.Open(P(path), fat::OpenMode::Create);
    f->Write(contents.data(), contents.size());
    f->Close();
  }
  std::string Get(const std::string& path) {
    auto f = volume.Open(P(path), fat::OpenMode::Read);
    std::string s(f->Size(), '\0');
    s.resize(f->Read(s.data(), s.size()));
    return s;
  }
  bios::FloppyUnit unit;
  CountingDevice device;
  fat::Volume volume;
};

class SharedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bios::ResetMachine();
    image_ = dir_ / "a.img";
    ASSERT_TRUE(MakeImage(image_, 1440));
  }
  void TearDown() override { bios::ResetMachine(); }
  static std::string Contents(const std::string& name) { return "the file " + name + std::string(700, '.'); }

  TempDir dir_;
  std::string image_;
};

TEST_F(SharedImageTest, TwoWindowsWritingInTurnSeeEachOthersFiles) {
  Window left(image_), right(image_);
  left.volume.MakeDir(P("SUB"));
  std::vector<std::string> names;
  // Writes follow each other within the same clock tick, with the image's
  // size unchanged: only a sound check of the cached tables keeps one window
  // from allocating the clusters the other has just taken.
  for (int i = 0; i < 40; ++i) {
    Window& writer = i % 2 ? right : left;
    Window& reader = i % 2 ? left : right;
    const std::string name = "SUB/written by " + std::string(i % 2 ? "right" : "left") + " " + std::to_string(i);
    writer.Put(name, Contents(name));
    names.push_back(name);
    ASSERT_TRUE(reader.volume.Lookup(P(name))) << name;
    EXPECT_EQ(reader.volume.FreeSpace().freeClusters, writer.volume.FreeSpace().freeClusters);
  }
  for (const std::string& name : names) {
    EXPECT_EQ(left.Get(name), Contents(name)) << name;
    std::string viaMtools;
    ASSERT_TRUE(MtoolsRead(image_, "/" + name, viaMtools)) << name;
    EXPECT_EQ(viaMtools, Contents(name)) << name;
  }
  std::string report;
  EXPECT_EQ(Fsck(image_, &report), 0) << report;
}

TEST_F(SharedImageTest, OwnWritesUnderOneHoldReadTheTablesOnceAnotherWritersChangeAgain) {
  Window mine(image_), other(image_);
  {
    const bios::ImageLock::Guard hold = mine.volume.Hold(bios::LockMode::kExclusive);
    for (int i = 0; i < 10; ++i) mine.Put("MINE" + std::to_string(i) + ".TXT", Contents(std::to_string(i)));
    EXPECT_EQ(mine.device.bootReads, 1);
  }
  other.Put("OTHER.TXT", "from the other window");
  const int before = mine.device.bootReads;
  EXPECT_EQ(mine.Get("OTHER.TXT"), "from the other window");
  EXPECT_GT(mine.device.bootReads, before);
  EXPECT_EQ(Fsck(image_), 0);
}

TEST_F(SharedImageTest, ThreadsOfOneProcessTakeTurns) {
  Window shared(image_);
  shared.volume.MakeDir(P("SUB"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) shared.Put("SUB/thread " + std::to_string(t) + " file " + std::to_string(i), "x");
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(shared.volume.List(P("SUB")).size(), 90u);
  EXPECT_EQ(Fsck(image_), 0);
}

TEST_F(SharedImageTest, AnImageInUseIsRefusedNamingItAndNothingChanges) {
  bios::Unit(0).SetDriveType(4);
  dos::DriveTable table;
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, image_, false});
  const dos::ScopedDosSystem system(std::move(table));
  bios::Unit(0).SetLockWait(std::chrono::milliseconds(50));
  Window other(image_);
  const std::string before = ReadFile(image_);
  const bios::ImageLock::Guard hold = other.unit.Hold(bios::LockMode::kExclusive);
  ASSERT_TRUE(hold.Held());
  // The FAT volume's error, and what the DOS layer (and so the window) says.
  fat::UnitDevice device(bios::Unit(0));
  fat::Volume volume(device);
  try {
    volume.MakeDir(P("NEW"));
    ADD_FAILURE() << "a held image was written";
  } catch (const fat::Error& e) {
    EXPECT_EQ(e.code, fat::kSharingViolation);
    EXPECT_EQ(e.problem, fat::Problem::kImageInUse);
    EXPECT_EQ(e.where, image_);
  }
  try {
    dos::System().MkDir("A:\\NEW");
    ADD_FAILURE() << "a held image was written";
  } catch (const dos::EInOutError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find(image_), std::string::npos) << text;
    EXPECT_NE(text.find("another program (an emulator, for example)"), std::string::npos) << text;
  }
  EXPECT_TRUE(ReadFile(image_) == before);
}

// A floppy drive's span of operations (the FUSE server's burst of
// requests) holds the image for them all: another program waits until it
// ends; while another program holds the image there is no span, and the
// operations hold it for themselves.
TEST_F(SharedImageTest, ASpanOfOperationsKeepsOtherProgramsOutUntilItEnds) {
  bios::Unit(0).SetDriveType(4);
  ASSERT_TRUE(bios::Unit(0).Insert(image_));
  bios::Unit(0).SetLockWait(std::chrono::milliseconds(50));
  const std::unique_ptr<dos::FileSystem> drive = dos::MakeFloppyFileSystem(0);
  Window other(image_);
  other.unit.SetLockWait(std::chrono::milliseconds(50));
  {
    const std::unique_ptr<dos::FileSystem::HeldSpan> span = drive->HoldSpan(true);
    ASSERT_TRUE(span);
    for (const std::string name : {"FIRST.TXT", "SECOND.TXT"}) {
      auto f = drive->Open({name}, dos::OpenMode::CreateNew);
      f->Write("x", 1);
      f->Close();
    }
    EXPECT_FALSE(other.unit.Hold(bios::LockMode::kShared).Held()) << "another program came in during the span";
  }
  EXPECT_EQ(other.volume.List({}).size(), 2u) << "the span's writes are on the disk when it ends";
  const bios::ImageLock::Guard hold = other.unit.Hold(bios::LockMode::kExclusive);
  ASSERT_TRUE(hold.Held());
  EXPECT_FALSE(drive->HoldSpan(true));
  EXPECT_FALSE(drive->HoldSpan(false));
}

}  // namespace
}  // namespace hvtest

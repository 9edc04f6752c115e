// The locks on image files: how holds of two units on one image meet, how
// they nest within one, how long a busy lock is waited for, and which file
// a hold taken afresh locks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/bios/floppy_unit.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

using bios::LockMode;
using std::chrono::milliseconds;

constexpr milliseconds kShortWait{50};

// A unit of its own on the image: its own open file description, as
// another window or another hvtool has.
std::unique_ptr<bios::FloppyUnit> UnitOn(const std::string& image, milliseconds wait = kShortWait) {
  auto unit = std::make_unique<bios::FloppyUnit>(0);
  unit->SetDriveType(4);
  EXPECT_TRUE(unit->Insert(image));
  unit->SetLockWait(wait);
  return unit;
}

// Whether a hold of `mode` can be had on `unit` now (taken and let go).
bool CanHold(bios::FloppyUnit& unit, LockMode mode) { return unit.Hold(mode).Held(); }

// A child process holding the image's lock through a unit of its own until
// the object goes (or 20 seconds have passed).
class LockHolder {
 public:
  LockHolder(const std::string& image, LockMode mode) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      bios::FloppyUnit unit(0);
      unit.SetDriveType(4);
      const bool inserted = unit.Insert(image);
      const bios::ImageLock::Guard hold = unit.Hold(mode);
      const char held = inserted && hold.Held();
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      pollfd p{release[0], POLLIN, 0};
      ::poll(&p, 1, 20000);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    pollfd p{ready[0], POLLIN, 0};
    char held = 0;
    held_ = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], &held, 1) == 1 && held == 1;
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

class ImageLockTest : public ::testing::Test {
 protected:
  ImageLockTest() : image_(dir_ / "a.img") { TempDir::WriteTo(image_, std::string(1474560, '\0')); }
  TempDir dir_;
  std::string image_;
};

TEST_F(ImageLockTest, SharedHoldsMeetAndAnExclusiveOneStandsAlone) {
  auto first = UnitOn(image_), second = UnitOn(image_);
  struct Case {
    LockMode held;
    bool sharedToo, exclusiveToo;
  };
  for (const Case& c : {Case{LockMode::kShared, true, false}, Case{LockMode::kExclusive, false, false}}) {
    const bios::ImageLock::Guard hold = first->Hold(c.held);
    ASSERT_TRUE(hold.Held());
    EXPECT_EQ(CanHold(*second, LockMode::kShared), c.sharedToo) << int(c.held);
    EXPECT_EQ(CanHold(*second, LockMode::kExclusive), c.exclusiveToo) << int(c.held);
  }
  // Every hold let go: the other unit may change the image.
  EXPECT_TRUE(CanHold(*second, LockMode::kExclusive));
}

TEST_F(ImageLockTest, NestedHoldsKeepTheStrongestLockUntilTheyEnd) {
  auto first = UnitOn(image_), second = UnitOn(image_);
  bios::ImageLock::Guard outer = first->Hold(LockMode::kShared);
  EXPECT_TRUE(outer.Fresh());
  {
    const bios::ImageLock::Guard inner = first->Hold(LockMode::kExclusive);
    ASSERT_TRUE(inner.Held());
    EXPECT_FALSE(inner.Fresh());
    EXPECT_FALSE(CanHold(*second, LockMode::kShared));
    const bios::ImageLock::Guard innermost = first->Hold(LockMode::kShared);
    EXPECT_FALSE(CanHold(*second, LockMode::kShared));
  }
  // Back to the outer shared hold: readers may come, writers not.
  EXPECT_TRUE(CanHold(*second, LockMode::kShared));
  EXPECT_FALSE(CanHold(*second, LockMode::kExclusive));
  // A move hands the hold on; the moved-from guard gives nothing back.
  bios::ImageLock::Guard moved = std::move(outer);
  outer.Release();
  EXPECT_FALSE(CanHold(*second, LockMode::kExclusive));
  moved.Release();
  EXPECT_TRUE(CanHold(*second, LockMode::kExclusive));
}

TEST_F(ImageLockTest, WorkPutOffToTheEndOfAHoldRunsOnceWhileTheLockIsStillHeld) {
  auto first = UnitOn(image_), second = UnitOn(image_);
  std::vector<std::string> ran;
  {
    bios::ImageLock::Guard hold = first->Hold(LockMode::kExclusive);
    ASSERT_TRUE(hold.Held());
    hold.OnRelease([&] { ran.push_back("given first"); });
    hold.OnRelease([&] {
      ran.push_back("given last");
      // Still held: no other writer may come in before the work is done.
      EXPECT_FALSE(CanHold(*second, LockMode::kShared));
    });
    const bios::ImageLock::Guard moved = std::move(hold);
    hold.Release();  // the moved-from guard runs nothing
    EXPECT_TRUE(ran.empty());
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"given last", "given first"}));
  EXPECT_TRUE(CanHold(*second, LockMode::kExclusive));
}

TEST_F(ImageLockTest, AnUpgradeIsRefusedWhileAnotherReaderStaysButKeepsTheSharedHold) {
  auto first = UnitOn(image_), second = UnitOn(image_);
  const bios::ImageLock::Guard reader = second->Hold(LockMode::kShared);
  const bios::ImageLock::Guard outer = first->Hold(LockMode::kShared);
  EXPECT_EQ(first->Hold(LockMode::kExclusive).Status(), bios::LockStatus::kInUse);
  // The shared lock is still there: no third unit can write.
  auto third = UnitOn(image_);
  EXPECT_FALSE(CanHold(*third, LockMode::kExclusive));
  EXPECT_TRUE(CanHold(*third, LockMode::kShared));
}

TEST_F(ImageLockTest, AWriteProtectedImageTakesSharedLocksOnly) {
  ::chmod(image_.c_str(), 0444);
  auto reader = UnitOn(image_), other = UnitOn(image_);
  ASSERT_TRUE(reader->WriteProtected());
  const bios::ImageLock::Guard hold = reader->Hold(LockMode::kExclusive);
  ASSERT_TRUE(hold.Held());
  EXPECT_TRUE(CanHold(*other, LockMode::kShared));
}

TEST_F(ImageLockTest, AnotherProcessesLockIsWaitedForABoundedTimeThenRefused) {
  const LockHolder holder(image_, LockMode::kExclusive);
  ASSERT_TRUE(holder.Held());
  const milliseconds wait{300};
  auto unit = UnitOn(image_, wait);
  for (LockMode mode : {LockMode::kShared, LockMode::kExclusive}) {
    const auto start = std::chrono::steady_clock::now();
    const bios::ImageLock::Guard hold = unit->Hold(mode);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(hold.Status(), bios::LockStatus::kInUse);
    // It waited the whole time, and not much more (a guard against a hold
    // that waits without end).
    EXPECT_GE(took, wait);
    EXPECT_LT(took, std::chrono::seconds(10));
  }
}

TEST_F(ImageLockTest, AStampTooRecentToTellCountsAsAChangeUnderAFreshHold) {
  auto unit = UnitOn(image_), other = UnitOn(image_);
  // Just written: a write in the same clock tick could leave the same
  // stamp, so the first look under a hold says "changed", and only that one.
  const std::uint64_t seen = unit->Poll();
  std::uint64_t checked;
  {
    const bios::ImageLock::Guard hold = unit->Hold(LockMode::kShared);
    checked = unit->Poll();
    EXPECT_GT(checked, seen);
    EXPECT_EQ(unit->Poll(), checked);
  }
  // Once the file's last change lies well back, the stamp is trusted.
  const int fd = ::open(image_.c_str(), O_RDONLY | O_CLOEXEC);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!bios::StampOf(fd).settled && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  ::close(fd);
  {
    const bios::ImageLock::Guard hold = unit->Hold(LockMode::kShared);
    checked = unit->Poll();  // the stamp taken now is settled
  }
  {
    const bios::ImageLock::Guard hold = unit->Hold(LockMode::kShared);
    EXPECT_EQ(unit->Poll(), checked);
  }
  // Another unit's write is a change.
  std::vector<std::uint8_t> sector(512, 0xAA);
  {
    const bios::ImageLock::Guard hold = other->Hold(LockMode::kExclusive);
    ASSERT_EQ(other->WriteBlocks(5, 1, sector.data()), bios::kOk);
  }
  const bios::ImageLock::Guard hold = unit->Hold(LockMode::kShared);
  EXPECT_GT(unit->Poll(), checked);
}

TEST_F(ImageLockTest, AHoldTakenAfreshLocksTheFileNowAtTheImagesPath) {
  auto unit = UnitOn(image_);
  const std::uint64_t disk = unit->MediaId();
  // Another image renamed over this one (as a format through a scratch
  // file does): the next hold takes the new file and locks it.
  const std::string other = dir_ / "b.img";
  TempDir::WriteTo(other, std::string(737280, '\0'));
  std::filesystem::rename(other, image_);
  const bios::ImageLock::Guard hold = unit->Hold(LockMode::kExclusive);
  ASSERT_TRUE(hold.Held());
  EXPECT_NE(unit->MediaId(), disk);
  EXPECT_EQ(unit->MediaGeometry().sectorsPerTrack, 9u);
  auto second = UnitOn(image_);
  EXPECT_FALSE(CanHold(*second, LockMode::kShared));
}

}  // namespace
}  // namespace hvtest

// A partition as a block device: transfers never leave its window (the
// neighbours' bytes are compared before and after writes at both edges),
// write protection, the FAT driver on a partition checked by mtools and
// fsck.fat, and changes by other writers noticed through Poll.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/bios/bios_status.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/partition_device.h"
#include "platform/media/disk_image.h"
#include "platform/media/media_fixture.h"

namespace {

using hvtest::kMiB;

constexpr std::uint64_t kStart = 2048, kSectors = 8192;  // partition 1; partition 2 follows at once

std::string Sector(std::uint8_t fill) { return std::string(512, char(fill)); }

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class PartitionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvtest::Truncated(image_, 16 * kMiB);
    hvtest::Sfdisk(image_, "label: dos\nstart=2048, size=8192, type=e\nstart=10240, size=8192, type=83\n");
    // Something to lose on each side of partition 1: the sector before it
    // and the neighbour partition's first sectors.
    std::mt19937 rng(1);
    std::string noise(4 * 512, '\0');
    for (char& c : noise) c = char(rng());
    hvtest::PutBytes(image_, (kStart - 1) * 512, noise.substr(0, 512));
    hvtest::PutBytes(image_, (kStart + kSectors) * 512, noise);
  }

  std::string Outside(std::uint64_t startSector, std::uint64_t sectors) {
    const std::string all = hvtest::BytesAt(image_, 0, std::filesystem::file_size(image_));
    return all.substr(0, startSector * 512) + all.substr((startSector + sectors) * 512);
  }

  hvtest::TempDir dir_;
  std::string image_ = dir_ / "disk.img";
};

TEST_F(PartitionWindowTest, TransfersNeverLeaveTheWindow) {
  const std::string before = Outside(kStart, kSectors);
  fat::PartitionDevice device(media::PartitionWindow(media::DiskImage::Open(image_), 1));
  ASSERT_TRUE(device.Present());
  ASSERT_EQ(device.SectorCount(), kSectors);
  EXPECT_FALSE(device.WriteProtected());
  const auto first = Bytes(Sector(0x11)), last = Bytes(Sector(0x22));
  const auto two = Bytes(Sector(0x33) + Sector(0x44));
  EXPECT_EQ(device.Write(0, 1, first.data()), bios::kOk);
  EXPECT_EQ(device.Write(kSectors - 1, 1, last.data()), bios::kOk);
  // Transfers that do not fit fail whole, moving nothing.
  EXPECT_EQ(device.Write(kSectors - 1, 2, two.data()), bios::kSectorNotFound);
  EXPECT_EQ(device.Write(kSectors, 1, first.data()), bios::kSectorNotFound);
  EXPECT_EQ(device.Write(0xFFFFFFFF, 2, two.data()), bios::kSectorNotFound);
  std::vector<std::uint8_t> got(1024);
  EXPECT_EQ(device.Read(kSectors - 1, 2, got.data()), bios::kSectorNotFound);
  EXPECT_EQ(device.Read(kSectors, 1, got.data()), bios::kSectorNotFound);

  EXPECT_EQ(device.Read(0, 1, got.data()), bios::kOk);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 512), first);
  EXPECT_EQ(device.Read(kSectors - 1, 1, got.data()), bios::kOk);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 512), last);
  EXPECT_EQ(hvtest::BytesAt(image_, kStart * 512, 512), Sector(0x11));
  EXPECT_EQ(hvtest::BytesAt(image_, (kStart + kSectors - 1) * 512, 512), Sector(0x22));
  EXPECT_TRUE(Outside(kStart, kSectors) == before) << "a byte outside the window changed";
  EXPECT_EQ(std::filesystem::file_size(image_), 16 * kMiB);
}

TEST_F(PartitionWindowTest, FatVolumeOnALogicalPartitionIsWhatMtoolsSees) {
  hvtest::MakeMixedMbr(image_);
  const auto disk = media::DiskImage::Open(image_);
  // A copy: the layout is read again whenever the image may have changed.
  ASSERT_TRUE(media::FindPartition(disk->Layout(), 5));
  const media::Partition logical = *media::FindPartition(disk->Layout(), 5);
  const std::uint64_t first = logical.start / 512, sectors = logical.bytes / 512;
  const std::string before = Outside(first, sectors);
  fat::PartitionDevice device(media::PartitionWindow(disk, 5));
  {
    fat::Volume volume(device);
    ASSERT_TRUE(volume.Ready());
    auto file = volume.Open({"HELLO.TXT"}, fat::OpenMode::Create);
    const std::string text = "written through the partition window\r\n";
    file->Write(text.data(), text.size());
  }
  const std::string at = image_ + "@@" + std::to_string(logical.start);
  std::string typed;
  EXPECT_EQ(hvtest::Tool({"mtype", "-i", at, "::/HELLO.TXT"}, &typed), 0) << typed;
  EXPECT_EQ(typed, "written through the partition window\r\n");
  const std::string extract = dir_ / "logical.img";
  hvtest::TempDir::WriteTo(extract, hvtest::BytesAt(image_, logical.start, logical.bytes));
  std::string report;
  EXPECT_EQ(hvtest::Tool({"fsck.fat", "-n", extract}, &report), 0) << report;
  EXPECT_TRUE(Outside(first, sectors) == before) << "a byte outside the logical partition changed";
}

TEST_F(PartitionWindowTest, ReadOnlyImagesAndDamagedPartitionsAreWriteProtected) {
  const std::string before = hvtest::BytesAt(image_, kStart * 512, 512);
  const auto one = Bytes(Sector(0x5A));
  ASSERT_EQ(::chmod(image_.c_str(), 0444), 0);
  {
    fat::PartitionDevice device(media::PartitionWindow(media::DiskImage::Open(image_), 1));
    EXPECT_TRUE(device.WriteProtected());
    EXPECT_EQ(device.Write(0, 1, one.data()), bios::kWriteProtected);
  }
  ASSERT_EQ(::chmod(image_.c_str(), 0644), 0);
  // Partition 3 laid over both others: all three are damaged.
  hvtest::PutMbrEntry(image_, 0, 2, 0x0E, 8000, 4000);
  {
    const auto disk = media::DiskImage::Open(image_);
    fat::PartitionDevice device(media::PartitionWindow(disk, 1));
    EXPECT_FALSE(disk->WriteProtected());
    EXPECT_TRUE(device.WriteProtected());
    EXPECT_EQ(device.Write(0, 1, one.data()), bios::kWriteProtected);
  }
  EXPECT_EQ(hvtest::BytesAt(image_, kStart * 512, 512), before);
}

// A user who may read the image but not write it gets a write-protected
// disk (the read-write open fails, the read-only one serves).
TEST_F(PartitionWindowTest, UnwritableForTheUserIsWriteProtected) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 1;
    if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0) {
      try {
        fat::PartitionDevice device(media::PartitionWindow(media::DiskImage::Open(image_), 1));
        const auto one = Bytes(Sector(0x5A));
        code = device.WriteProtected() && device.Write(0, 1, one.data()) == bios::kWriteProtected ? 0 : 2;
      } catch (...) {
        code = 3;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST_F(PartitionWindowTest, PollSeesOtherWritersAndFollowsTheTable) {
  const auto disk = media::DiskImage::Open(image_);
  fat::PartitionDevice device(media::PartitionWindow(disk, 1));
  const std::uint64_t media0 = device.MediaId();
  const std::uint64_t quiet = device.Poll();
  EXPECT_EQ(device.Poll(), quiet);

  // Our own write is a change once, not again at the next poll.
  const auto own = Bytes(Sector(0x01));
  ASSERT_EQ(device.Write(5, 1, own.data()), bios::kOk);
  const std::uint64_t afterOwn = device.Poll();
  EXPECT_NE(afterOwn, quiet);
  EXPECT_EQ(device.Poll(), afterOwn);

  // Another program's write: a change, the same disk, its bytes read.
  hvtest::PutBytes(image_, (kStart + 5) * 512, Sector(0x77));
  hvtest::TouchLater(image_);
  EXPECT_NE(device.Poll(), afterOwn);
  EXPECT_EQ(device.MediaId(), media0);
  std::vector<std::uint8_t> got(512);
  ASSERT_EQ(device.Read(5, 1, got.data()), bios::kOk);
  EXPECT_EQ(got, Bytes(Sector(0x77)));

  // The partition moved by another partitioner: a new disk, the new window.
  hvtest::Sfdisk(image_, "label: dos\nstart=4096, size=4096, type=e\nstart=10240, size=8192, type=83\n");
  hvtest::TouchLater(image_);
  device.Poll();
  EXPECT_NE(device.MediaId(), media0);
  EXPECT_EQ(device.Window().Start(), 4096u * 512);
  EXPECT_EQ(device.SectorCount(), 4096u);

  // The partition deleted: the device is not there.
  ASSERT_EQ(hvtest::Tool({"sfdisk", "--no-reread", "--no-tell-kernel", "-q", "--delete", image_, "1"}), 0);
  hvtest::TouchLater(image_);
  device.Poll();
  EXPECT_FALSE(device.Present());
  EXPECT_EQ(device.Read(0, 1, got.data()), bios::kTimeout);
}

// A table we write ourselves (a partitioner's new sector 0) is followed at
// the next poll, inside an operation's hold and outside one alike.
TEST_F(PartitionWindowTest, OwnWriteOfTheTableIsFollowed) {
  const std::string other = dir_ / "other.img";
  std::filesystem::copy_file(image_, other);
  hvtest::Sfdisk(other, "label: dos\nstart=4096, size=4096, type=e\nstart=10240, size=8192, type=83\n");
  const std::string moved = hvtest::BytesAt(other, 0, 512);
  const std::string original = hvtest::BytesAt(image_, 0, 512);

  const auto disk = media::DiskImage::Open(image_);
  media::PartitionWindow window(disk, 1);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "inside a hold" : "outside a hold");
    const std::uint64_t media0 = window.MediaId();
    {
      bios::ImageLock::Guard hold;
      if (held) hold = disk->Hold(bios::LockMode::kExclusive);
      const std::string& next = window.Start() == kStart * 512 ? moved : original;
      ASSERT_EQ(disk->Write(0, 512, reinterpret_cast<const std::uint8_t*>(next.data())), bios::kOk);
      window.Poll();
    }
    EXPECT_NE(window.MediaId(), media0);
    EXPECT_EQ(window.Start(), (held ? kStart : 4096u) * 512);
  }
}

// Another program's write just after ours, within the same clock tick, is
// still a change that the next operation sees, again and again.
TEST_F(PartitionWindowTest, AnotherWriteRightAfterOursIsSeen) {
  const auto disk = media::DiskImage::Open(image_);
  fat::PartitionDevice device(media::PartitionWindow(disk, 1));
  std::vector<std::uint8_t> got(512);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::uint64_t ours = 0;
    {
      const bios::ImageLock::Guard hold = device.Hold(bios::LockMode::kExclusive);
      device.Poll();
      const auto own = Bytes(Sector(std::uint8_t(round)));
      ASSERT_EQ(device.Write(7, 1, own.data()), bios::kOk);
      ours = device.Poll();
    }
    hvtest::PutBytes(image_, (kStart + 7) * 512, Sector(0xE0));
    const bios::ImageLock::Guard hold = device.Hold(bios::LockMode::kShared);
    EXPECT_NE(device.Poll(), ours);
    ASSERT_EQ(device.Read(7, 1, got.data()), bios::kOk);
    EXPECT_EQ(got, Bytes(Sector(0xE0)));
  }
}

// A hold that ends on our own write, with no look at the image after it:
// another program's write after the hold is still a change at the next.
TEST_F(PartitionWindowTest, AnotherWriteAfterAHoldThatEndedOnOurWriteIsSeen) {
  const auto disk = media::DiskImage::Open(image_);
  fat::PartitionDevice device(media::PartitionWindow(disk, 1));
  std::vector<std::uint8_t> got(512);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::uint64_t ours = 0;
    {
      const bios::ImageLock::Guard hold = device.Hold(bios::LockMode::kExclusive);
      ours = device.Poll() + 1;  // and one for the write
      const auto own = Bytes(Sector(std::uint8_t(round)));
      ASSERT_EQ(device.Write(7, 1, own.data()), bios::kOk);
    }
    hvtest::PutBytes(image_, (kStart + 7) * 512, Sector(0xE0));
    const bios::ImageLock::Guard hold = device.Hold(bios::LockMode::kShared);
    EXPECT_GT(device.Poll(), ours);
    ASSERT_EQ(device.Read(7, 1, got.data()), bios::kOk);
    EXPECT_EQ(got, Bytes(Sector(0xE0)));
  }
}

TEST_F(PartitionWindowTest, ImageReplacedGoneAndBack) {
  const auto disk = media::DiskImage::Open(image_);
  fat::PartitionDevice device(media::PartitionWindow(disk, 1));
  const std::string saved = dir_ / "saved.img";
  std::filesystem::copy_file(image_, saved);
  hvtest::PutBytes(saved, (kStart + 9) * 512, Sector(0x99));

  // Another file renamed over the image is another disk, read from then on.
  const std::uint64_t media0 = device.MediaId();
  const std::string next = dir_ / "next.img";
  std::filesystem::copy_file(saved, next);
  std::filesystem::rename(next, image_);
  device.Poll();
  EXPECT_NE(device.MediaId(), media0);
  std::vector<std::uint8_t> got(512);
  ASSERT_EQ(device.Read(9, 1, got.data()), bios::kOk);
  EXPECT_EQ(got, Bytes(Sector(0x99)));

  // Something that is no disk in its place: gone, with the reason.
  hvtest::TempDir::WriteTo(next, std::string("QFI\xfb") + hvtest::Be32(3) + std::string(4088, '\0'));
  std::filesystem::rename(next, image_);
  device.Poll();
  EXPECT_FALSE(device.Present());
  EXPECT_FALSE(disk->Present());
  EXPECT_NE(disk->GoneReason().find("qcow2"), std::string::npos) << disk->GoneReason();
  EXPECT_EQ(device.Write(0, 1, got.data()), bios::kTimeout);

  // A disk again: back.
  std::filesystem::copy_file(saved, next);
  std::filesystem::rename(next, image_);
  device.Poll();
  EXPECT_TRUE(device.Present());
  ASSERT_EQ(device.Read(9, 1, got.data()), bios::kOk);
  EXPECT_EQ(got, Bytes(Sector(0x99)));
}

TEST_F(PartitionWindowTest, WritersOfAnyPartitionTakeTurnsThroughTheImageLock) {
  hvtest::MkfsFatAt(image_, kStart, kSectors, {"-F", "16", "-s", "1"});
  // Two programs' views of one image, each with its own open file.
  fat::PartitionDevice first(media::PartitionWindow(media::DiskImage::Open(image_), 1));
  fat::PartitionDevice second(media::PartitionWindow(media::DiskImage::Open(image_), 1));
  second.Window().Disk().SetLockWait(std::chrono::milliseconds(50));
  fat::Volume mine(first), theirs(second);
  EXPECT_TRUE(mine.List({}).empty());
  {
    const bios::ImageLock::Guard hold = first.Hold(bios::LockMode::kShared);
    ASSERT_TRUE(hold.Held());
    try {
      theirs.MakeDir({"REFUSED"});
      ADD_FAILURE() << "a write went past another program's hold";
    } catch (const fat::Error& e) {
      EXPECT_EQ(e.code, fat::kSharingViolation);
      EXPECT_EQ(e.problem, fat::Problem::kImageInUse);
      EXPECT_EQ(e.where, image_);
    }
  }
  theirs.MakeDir({"AFTER"});
  // What the other program wrote is seen, not what was cached before it.
  const std::vector<fat::Entry> root = mine.List({});
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].name, "AFTER");
}

}  // namespace

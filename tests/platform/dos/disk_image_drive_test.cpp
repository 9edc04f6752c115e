// "X: disk IMAGE" in drives.conf: the FAT partitions of a hard-disk image
// are X: and the letters after it, written through the drive layer and
// read back by mtools and fsck.fat, never a byte outside the partition;
// images that cannot be read still give X:, saying why; the image's lock
// keeps other programs (QEMU among them) from the disk while it is used.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/dos/attributes.h"
#include "platform/dos/disk_image_drive.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/disk_image_fixture.h"
#include "platform/media/loop_device.h"
#include "platform/media/media_fixture.h"
#include "support/hvtool.h"
#include "support/require_tool.h"
#include "support/scoped_env.h"

namespace {

using hvtest::kMiB;
using hvtest::DiskCase;
using hvtest::DiskImageDrive;
using hvtest::kDiskCases;

class DiskImageDriveCases : public DiskImageDrive, public ::testing::WithParamInterface<DiskCase> {};

// A tree copied by hvtool's transfer engine onto the partition's drive:
// mtools reads it back, fsck.fat finds the partition sound, the Linux
// neighbour and everything else outside the partition is as it was.
TEST_P(DiskImageDriveCases, TreeCopiedOntoThePartitionIsWhatMtoolsSees) {
  const DiskCase& c = GetParam();
  MakeDisk(c);
  WriteTable("D: disk " + image_ + "\n");
  t_.WriteFile("c/src/Tree/A rather long file name.txt", "long named\r\n");
  t_.WriteFile("c/src/Tree/sub/SMALL.TXT", std::string(70000, 's'));
  const std::string before = Outside(c.fatStart, c.fatSectors);

  hvtest::ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", t_ / "config");
  const hvtest::ProgramResult r = hvtest::Hvtool({"copy", "--yes", t_ / "c/src/Tree", "D:\\"});
  ASSERT_EQ(r.exitCode, 0) << r.output;

  const std::string at = image_ + "@@" + std::to_string(c.fatStart * 512);
  std::string out;
  EXPECT_EQ(hvtest::Tool({"mtype", "-i", at, "::/Tree/A rather long file name.txt"}, &out), 0) << out;
  EXPECT_EQ(out, "long named\r\n");
  EXPECT_EQ(hvtest::Tool({"mtype", "-i", at, "::/Tree/sub/SMALL.TXT"}, &out), 0);
  EXPECT_EQ(out, std::string(70000, 's'));
  const std::string extract = t_ / "partition.img";
  hvtest::TempDir::WriteTo(extract, hvtest::BytesAt(image_, c.fatStart * 512, c.fatSectors * 512));
  EXPECT_EQ(hvtest::Tool({"fsck.fat", "-n", extract}, &out), 0) << out;
  EXPECT_TRUE(Outside(c.fatStart, c.fatSectors) == before) << "a byte outside the FAT partition changed";

  // The drive as the DOS layer sees it: a fixed disk of the image's size.
  dos::ScopedDosSystem sys(Load());
  EXPECT_EQ(sys->DriveType(3), 3);
  EXPECT_EQ(sys->Drives().FindLetter('D')->Config().partition, 1);
  EXPECT_EQ(sys->Drives().FindLetter('E'), nullptr);  // the Linux partition has no letter
  EXPECT_EQ(sys->MediaByte(4), 0xF8);
  EXPECT_GT(sys->DiskSize(4), std::int64_t(c.fatSectors * 512 * 9 / 10));
  EXPECT_TRUE(sys->Exists("D:\\TREE\\A RATHER LONG FILE NAME.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiskImageDriveCases, ::testing::ValuesIn(kDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two FAT partitions and a Linux one: the primary on D:, the logical one
// on the next letter no other line names; the table keeps its one line.
TEST_F(DiskImageDrive, PartitionsTakeTheLettersAfterTheLineAndSaveAsOneLine) {
  hvtest::MakeMixedMbr(image_);
  const std::string other = t_ / "other";
  t_.MakeDir("other");
  WriteTable("D: disk " + image_ + "\nE: fixed " + other + "\n");
  dos::DriveTable table = Load();
  ASSERT_NE(table.FindLetter('D'), nullptr);
  ASSERT_NE(table.FindLetter('F'), nullptr);
  EXPECT_EQ(table.FindLetter('D')->Config().partition, 1);
  EXPECT_EQ(table.FindLetter('E')->Config().hostRoot, other);
  EXPECT_EQ(table.FindLetter('F')->Config().partition, 5);
  EXPECT_EQ(table.FindLetter('F')->Config().diskLine, 'D');
  EXPECT_EQ(table.FindLetter('G'), nullptr);
  EXPECT_EQ(table.FindLetter('F')->Fs().VolumeLabel(), "LOGICAL");
  EXPECT_EQ(table.FindLetter('D')->Fs().VolumeLabel(), "PRIMARY");

  table.Save(t_ / "config/holmvale");
  const std::string saved = hvtest::ReadFile(t_ / "config/holmvale/drives.conf");
  EXPECT_NE(saved.find("\nD: disk " + image_ + "\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("F: "), std::string::npos) << saved;
  const std::vector<dos::DriveConfig> again = dos::DriveTable::ParseTable(saved);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1].image, image_);
  EXPECT_EQ(again[1].diskLine, 'D');

  // A superfloppy: the image itself is the one drive, partition 0.
  const std::string stick = t_ / "stick.img";
  ASSERT_EQ(hvtest::Tool({"mkfs.fat", "-C", "-F", "16", "-n", "STICK", stick, "20480"}), 0);
  table.AddDiskLine({'H', dos::DriveKind::Fixed, "", 0, stick});
  EXPECT_EQ(table.FindLetter('H')->Config().partition, 0);
  EXPECT_EQ(table.FindLetter('H')->Fs().VolumeLabel(), "STICK");
}

// What cannot be a drive is still the line's letter, saying why when used.
TEST_F(DiskImageDrive, ImagesThatCannotBeReadGiveADriveThatSaysWhy) {
  const std::string qcow = t_ / "vm.qcow2";
  ASSERT_EQ(hvtest::Tool({"qemu-img", "create", "-q", "-f", "qcow2", qcow, "64M"}), 0);
  const std::string linuxOnly = t_ / "linux.img";
  hvtest::Truncated(linuxOnly, 8 * kMiB);
  hvtest::Sfdisk(linuxOnly, "label: dos\nstart=2048, type=83\n");
  struct Case {
    std::string image;
    const char* says;
  };
  const Case cases[] = {
      {t_ / "missing.img", "cannot be opened: No such file or directory"},
      {qcow, "qemu-img convert -O raw"},
      {linuxOnly, "holds no FAT partition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    WriteTable("D: disk " + c.image + "\n");
    dos::DriveTable table = Load();
    dos::Drive* d = table.FindLetter('D');
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(table.FindLetter('E'), nullptr);
    EXPECT_FALSE(d->Fs().Ready());
    const std::string said = Refusal(d->Fs());
    EXPECT_NE(said.find("Drive D: cannot be used"), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(dos::DriveTable::FormatTable({d->Config()}).find("\nD: disk " + c.image + "\n"), std::string::npos);
  }
}

// An image that could not be used when the table was read is looked at
// again when the drive is next used: made later, a foreign image replaced
// by a raw one, a FAT partition made on a disk that had none. Until then
// each use says why, as at the start.
TEST_F(DiskImageDrive, ImageUsableAfterTheStartIsServedAtTheNextUse) {
  const DiskCase& fat16 = kDiskCases[0];
  struct Case {
    const char* name;
    std::function<void(const std::string&)> before;  // the image at the start (nothing: missing)
    const char* says;
  };
  const Case cases[] = {
      {"missing", nullptr, "No such file or directory"},
      {"qcow2",
       [](const std::string& path) {
         ASSERT_EQ(hvtest::Tool({"qemu-img", "create", "-q", "-f", "qcow2", path, "64M"}), 0);
       },
       "qemu-img convert -O raw"},
      {"linux only",
       [&](const std::string& path) {
         hvtest::Truncated(path, (fat16.linuxStart + fat16.linuxSectors + 2048) * 512);
         hvtest::Sfdisk(path, "label: dos\nstart=2048, size=40960, type=83\n");
       },
       "holds no FAT partition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(image_);
    if (c.before) c.before(image_);
    WriteTable("D: disk " + image_ + "\n");
    dos::ScopedDosSystem sys(Load());
    dos::FileSystem& fs = sys->Drives().FindLetter('D')->Fs();
    EXPECT_FALSE(fs.Ready());
    EXPECT_NE(Refusal(fs).find(c.says), std::string::npos) << Refusal(fs);

    // The disk made beside it and renamed into place, as a copy would be.
    const std::string made = t_ / "made.img";
    MakeDiskAt(made, fat16);
    ASSERT_EQ(hvtest::Tool({"mcopy", "-i", made + "@@" + std::to_string(fat16.fatStart * 512), "/etc/hostname",
                            "::/HOST.TXT"}),
              0);
    std::filesystem::rename(made, image_);
    EXPECT_TRUE(fs.Ready());
    EXPECT_TRUE(sys->Exists("D:\\HOST.TXT"));
    dos::TSearchRec rec;
    ASSERT_EQ(sys->FindFirst("D:\\*.*", 0, rec), 0);
    EXPECT_EQ(rec.Name, "HOST.TXT");
  }
}

// A read-only image file is a read-only drive: read, never written.
TEST_F(DiskImageDrive, ReadOnlyImageIsAReadOnlyDrive) {
  hvtest::MakeMixedMbr(image_);
  ASSERT_EQ(hvtest::Tool({"mcopy", "-i", image_ + "@@" + std::to_string(2048 * 512), "/etc/hostname", "::/HOST.TXT"}),
            0);
  ASSERT_EQ(::chmod(image_.c_str(), 0444), 0);
  const std::string before = hvtest::ReadFile(image_);
  WriteTable("D: disk " + image_ + "\n");
  dos::ScopedDosSystem sys(Load());
  EXPECT_TRUE(sys->Exists("D:\\HOST.TXT"));
  try {
    sys->MkDir("D:\\NEW");
    ADD_FAILURE() << "a directory was made on a read-only image";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, dos::deWriteProtected) << e.what();
  }
  EXPECT_EQ(hvtest::ReadFile(image_), before);
}

// While another program holds the image (QEMU's byte locks, or another
// Holmvale's whole-file lock past the wait), the drive refuses changes
// with the image named, and writes nothing.
TEST_F(DiskImageDrive, AnotherProgramsLockKeepsTheDriveFromWriting) {
  hvtest::MakeMixedMbr(image_);
  WriteTable("D: disk " + image_ + "\n");
  dos::ScopedDosSystem sys(Load());
  dos::SharedDiskImage(image_)->SetLockWait(std::chrono::milliseconds(50));
  ASSERT_TRUE(sys->Drives().FindLetter('D')->Fs().Ready());
  struct Case {
    const char* who;
    short type;
    off_t start, length;
  };
  // QEMU: shared locks on single bytes (100 + permission, 200 + not shared).
  const Case cases[] = {{"QEMU", F_RDLCK, 201, 1}, {"another Holmvale", F_WRLCK, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const std::string before = hvtest::ReadFile(image_);
    const int other = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock fl {};
    fl.l_type = c.type;
    fl.l_whence = SEEK_SET;
    fl.l_start = c.start;
    fl.l_len = c.length;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &fl), 0);
    try {
      sys->MkDir("D:\\NEW");
      ADD_FAILURE() << "the drive wrote an image another program holds";
    } catch (const dos::EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(image_), std::string::npos) << e.what();
    }
    ::close(other);
    EXPECT_EQ(hvtest::ReadFile(image_), before);
  }
  sys->MkDir("D:\\NEW");
  EXPECT_TRUE(sys->Exists("D:\\NEW"));
}

class DiskImageDriveOnDevice : public DiskImageDrive {
 protected:
  void SetUp() override {
    const std::string why = hvtest::NoLoopDevices();
    HV_REQUIRE(why.empty(), why);
  }
};

// A loop device named as the image: its partitions are drives; while one
// of them is mounted the device is refused, and the drive says so.
TEST_F(DiskImageDriveOnDevice, LoopDeviceServesItsPartitionsAndIsRefusedWhileMounted) {
  hvtest::MakeMixedMbr(image_);
  {
    hvtest::LoopDevice loop(image_);
    ASSERT_FALSE(loop.Path().empty()) << loop.Why();
    WriteTable("D: disk " + loop.Path() + "\n");
    dos::ScopedDosSystem sys(Load());
    ASSERT_NE(sys->Drives().FindLetter('E'), nullptr);
    auto f = sys->Open("E:\\ON LOOP.TXT", dos::OpenMode::Create);
    f->Write("through the device", 18);
    f->Close();
  }
  std::string out;
  EXPECT_EQ(hvtest::Tool({"mtype", "-i", image_ + "@@" + std::to_string(36864 * 512), "::/ON LOOP.TXT"}, &out), 0);
  EXPECT_EQ(out, "through the device");

  const std::string stick = t_ / "stick.img";
  hvtest::Truncated(stick, 16 * kMiB);
  hvtest::LoopDevice loop(stick);
  ASSERT_FALSE(loop.Path().empty()) << loop.Why();
  std::string why;
  const std::unique_ptr<hvtest::Mount> mount = hvtest::MountOnDevice(loop.Path(), t_ / "mnt", why);
  if (!mount) GTEST_SKIP() << why;
  WriteTable("D: disk " + loop.Path() + "\n");
  dos::DriveTable table = Load();
  const std::string said = Refusal(table.FindLetter('D')->Fs());
  EXPECT_NE(said.find(loop.Path() + " is mounted on " + t_ / "mnt"), std::string::npos) << said;
}

}  // namespace

// Hostile input on a partition drive: host names a FAT disk cannot hold
// (or holds only as they are), damaged disks, an image that turns into a
// directory while it is used. Each is copied or refused with a message
// that says why, and no byte outside the partition ever changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/dos/disk_image_fixture.h"
#include "platform/dos/dos_system.h"
#include "support/hvtool.h"
#include "support/scoped_env.h"

namespace {

using hvtest::DiskImageDrive;
using hvtest::kDiskCases;

class HostileInput : public DiskImageDrive {
 protected:
  void SetUp() override {
    MakeDisk(disk_);
    WriteTable("D: disk " + image_ + "\n");
    env_.Set("XDG_CONFIG_HOME", t_ / "config");
  }
  // hvtool's transfer engine copies the host directory c/src/T onto D:.
  hvtest::ProgramResult CopyTreeOntoD() { return hvtest::Hvtool({"copy", "--yes", t_ / "c/src/T", "D:\\"}); }
  std::string PartitionAt() const { return image_ + "@@" + std::to_string(disk_.fatStart * 512); }
  std::string Unchanged() { return Outside(disk_.fatStart, disk_.fatSectors); }

  const hvtest::DiskCase& disk_ = kDiskCases[0];
  hvtest::ScopedEnv env_;
};

// Each host name is copied as it is (mtools reads it back by that name) or
// refused naming the rule it breaks; only the partition changes.
TEST_F(HostileInput, HostNamesAreCopiedAsTheyAreOrRefusedSayingWhy) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // files of c/src/T, in creation order
    const char* says;                // empty: every name is copied
  };
  const Case cases[] = {
      {"percent and brackets", {"100% [draft].txt"}, ""},
      {"255 characters", {std::string(251, 'n') + ".txt"}, ""},
      {"backslash", {"back\\slash.txt"}, "may not hold \\ / :"},
      {"colon", {"co:lon.txt"}, "may not hold \\ / :"},
      {"newline", {"new\nline.txt"}, "control characters"},
      {"invalid UTF-8", {"bad\xff\xfe.txt"}, "it is not valid UTF-8 text"},
      {"names differing in case", {"Notes.txt", "NOTES.TXT"}, "already holds an entry of that name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDisk(disk_);
    std::filesystem::remove_all(t_ / "c/src");
    for (const std::string& name : c.names) t_.WriteFile("c/src/T/" + name, "from the host: " + name);
    const std::string before = Unchanged();
    const hvtest::ProgramResult r = CopyTreeOntoD();
    if (*c.says == '\0') {
      ASSERT_EQ(r.exitCode, 0) << r.output;
      // mcopy takes the whole directory (its own patterns would read the
      // brackets of a name as a character class).
      std::filesystem::remove_all(t_ / "back");
      std::string out;
      ASSERT_EQ(hvtest::Tool({"mcopy", "-s", "-n", "-i", PartitionAt(), "::/T", t_ / "back"}, &out), 0) << out;
      for (const std::string& name : c.names)
        EXPECT_EQ(hvtest::ReadFile(t_ / "back/" + name), "from the host: " + name);
    } else {
      EXPECT_NE(r.exitCode, 0);
      EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_TRUE(Unchanged() == before) << "a byte outside the partition changed";
    const std::string extract = t_ / "partition.img";
    hvtest::TempDir::WriteTo(extract, hvtest::BytesAt(image_, disk_.fatStart * 512, disk_.fatSectors * 512));
    std::string out;
    EXPECT_EQ(hvtest::Tool({"fsck.fat", "-n", extract}, &out), 0) << out;
  }
}

// A damaged disk refuses the copy with what is wrong, and nothing of the
// image changes: a partition overlapping its neighbour is served
// read-only, an image cut short inside the partition is not used at all.
TEST_F(HostileInput, DamagedDisksRefuseWritesSayingWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"overlapping partitions",
       [](const std::string& image) { hvtest::PutMbrEntry(image, 0, 2, 0x83, 30000, 2000); },
       "read-only because its partition is damaged: Partitions 1 and 3 overlap"},
      {"cut short", [](const std::string& image) { std::filesystem::resize_file(image, 20000 * 512); },
       "its image file is shorter than its file system says"},
  };
  t_.WriteFile("c/src/T/file.txt", "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDisk(disk_);
    c.damage(image_);
    const std::string before = hvtest::ReadFile(image_);
    const hvtest::ProgramResult r = CopyTreeOntoD();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(hvtest::ReadFile(image_) == before) << "the damaged image was written";
  }
}

// The image renamed away and a directory made in its place while the drive
// is in use: the drive says what the path is now, and the image is not
// touched; the image put back is served again.
TEST_F(HostileInput, ImageReplacedByADirectoryWhileShown) {
  dos::ScopedDosSystem sys(Load());
  sys->MkDir("D:\\KEPT");
  const std::string away = t_ / "away.img";
  std::filesystem::rename(image_, away);
  std::filesystem::create_directory(image_);
  const std::string before = hvtest::ReadFile(away);
  try {
    sys->MkDir("D:\\NEW");
    ADD_FAILURE() << "a directory was made on a drive whose image is gone";
  } catch (const dos::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("is neither a disk image file nor a block device"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(sys->Exists("D:\\KEPT"));
  EXPECT_TRUE(hvtest::ReadFile(away) == before);
  EXPECT_TRUE(std::filesystem::is_empty(image_));

  std::filesystem::remove(image_);
  std::filesystem::rename(away, image_);
  EXPECT_TRUE(sys->Exists("D:\\KEPT"));
}

}  // namespace

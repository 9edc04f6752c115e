// The transfer engine never loses a file to a name, a full disk or a
// directory it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "browse/directory_reader.h"
#include "fileops/FileCopy.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/locked_file_system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// C: a host drive with locked directories, A: a 360 KB floppy.
class SafetyCases : public ::testing::Test {
 protected:
  SafetyCases() : sys_(MakeTable()) {}

  dos::DriveTable MakeTable() {
    image_ = c_ / "floppy.img";
    hvtest::MakeImage(image_, 360);
    dos::DriveTable t;
    const dos::DriveConfig c{'C', dos::DriveKind::Fixed, c_.Path(), 0, "", false};
    t.Add(c, std::make_unique<hvtest::LockedDirectories>(c_.Path()));
    t.Add({'A', dos::DriveKind::Floppy, "", 1, image_, false});
    return t;
  }

  static void Write(const std::string& dosPath, const std::string& content) {
    auto out = dos::System().Open(dosPath, dos::OpenMode::Create);
    out->Write(content.data(), content.size());
    out->Close();
  }
  static std::string Read(const std::string& dosPath) {
    auto in = dos::System().Open(dosPath, dos::OpenMode::Read);
    std::string s(std::size_t(in->Size()), '\0');
    s.resize(in->Read(s.data(), s.size()));
    return s;
  }
  static int ErrorCodeOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const dos::EInOutError& e) {
      return e.ErrorCode;
    } catch (const std::exception&) {
      return -1;
    }
    return 0;
  }

  hvtest::TempDir c_;
  std::string image_;
  dos::ScopedDosSystem sys_;
};

TEST_F(SafetyCases, CopyingAFileOntoItsOwnShortNameKeepsIt) {
  const std::string report(100 * 1024, 'r');
  Write("A:\\REPORT_2.TXT", report);
  Write("A:\\FILLER.BIN", std::string(240 * 1024, 'f'));  // too little room left for a second copy
  try {
    CopyFile("A:\\REPORT_2.TXT", "A:\\REPORT_2023.TXT");
  } catch (const std::exception&) {
    // Refused as the file itself, or a name the disk cannot hold: either way reported.
  }
  EXPECT_EQ(Read("A:\\REPORT_2.TXT"), report);
  EXPECT_TRUE(SameEntry("A:\\REPORT_2.TXT", "a:\\report_2.txt"));
  EXPECT_FALSE(SameEntry("A:\\REPORT_2.TXT", "A:\\FILLER.BIN"));
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

TEST_F(SafetyCases, AFileThatCannotFitInPlaceOfTheOldOneLeavesItAlone) {
  const std::string old(5 * 1024, 'o');
  Write("A:\\OLD.TXT", old);
  c_.WriteFile("big.bin", std::string(400 * 1024, 'b'));  // more than the whole disk
  EXPECT_EQ(ErrorCodeOf([] { CopyFile("C:\\big.bin", "A:\\OLD.TXT"); }), dos::deDiskFull);
  EXPECT_EQ(Read("A:\\OLD.TXT"), old);
  // One that fits only in the old one's place replaces it.
  const std::int64_t room = dos::System().DiskFree(1);
  c_.WriteFile("fits.bin", std::string(std::size_t(room + 4096), 'n'));
  CopyFile("C:\\fits.bin", "A:\\OLD.TXT");
  EXPECT_EQ(Read("A:\\OLD.TXT"), std::string(std::size_t(room + 4096), 'n'));
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

// The space a replacement is measured against is that of the file system
// holding the destination directory, which need not be the drive root's.
TEST_F(SafetyCases, FreeSpaceIsThatOfTheDestinationsFileSystem) {
  struct stat root, shm;
  if (::stat("/", &root) != 0 || ::stat("/dev/shm", &shm) != 0 || root.st_dev == shm.st_dev)
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  dos::DriveTable t;
  t.Add({'C', dos::DriveKind::Fixed, "/", 0, "", false});
  dos::ScopedDosSystem whole(std::move(t));
  struct statvfs v;
  ASSERT_EQ(::statvfs("/dev/shm", &v), 0);
  const double expected = double(v.f_bavail) * double(v.f_frsize);
  const double measured = double(dos::System().SpaceIn("C:\\dev\\shm").freeBytes);
  EXPECT_NEAR(measured, expected, expected * 0.05 + 1e6);
}

TEST_F(SafetyCases, AnUnreadableDirectoryFailsTheTreeOperationsWithItsError) {
  c_.WriteFile("t/one.txt", "1");
  c_.WriteFile("t/locked/secret.txt", "s");
  c_.MakeDir("dest");
  EXPECT_EQ(ErrorCodeOf([] { CopyTree("C:\\t", "C:\\dest\\t"); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorCodeOf([] { MoveTree("C:\\t", "C:\\dest\\moved"); }), dos::deAccessDenied);
  EXPECT_TRUE(fs::exists(c_ / "t/locked/secret.txt")) << "what could not be read is not removed";
  EXPECT_EQ(ErrorCodeOf([] { TreeSize("C:\\t"); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorCodeOf([] { DeleteTree("C:\\t"); }), dos::deAccessDenied);
  EXPECT_TRUE(fs::exists(c_ / "t/locked/secret.txt"));

  // The file list says why it shows nothing.
  dos::ChDir("C:\\t\\locked");
  int readError = 0;
  EXPECT_TRUE(ScanCurrentDirectory(0x37, "*.*", 0, 0, &readError).empty());
  EXPECT_EQ(readError, dos::deAccessDenied);
  dos::ChDir("C:\\t");
  EXPECT_EQ(ScanCurrentDirectory(0x37, "*.*", 0, 0, &readError).size(), 2u);
  EXPECT_EQ(readError, 0);
}

// The bytes of a FAT12 image, with the directory entries of the root and
// of the root's subdirectories (first cluster only) found by 8.3 name.
struct RawImage {
  explicit RawImage(const std::string& file) : path(file), bytes(hvtest::ReadFile(file)) {}
  unsigned U16(std::size_t at) const {
    return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8;
  }
  std::size_t Root() const { return (U16(14) + std::uint8_t(bytes[16]) * U16(22)) * U16(11); }
  std::size_t Cluster(unsigned n) const {
    return Root() + U16(17) * 32 + (n - 2) * std::uint8_t(bytes[13]) * U16(11);
  }
  // The entry named name11 in the root (dir 0) or in the directory at that cluster.
  std::size_t Entry(unsigned dirCluster, const std::string& name11) const {
    const std::size_t from = dirCluster ? Cluster(dirCluster) : Root();
    const std::size_t count = dirCluster ? std::uint8_t(bytes[13]) * U16(11) / 32 : U16(17);
    for (std::size_t i = 0; i < count; ++i)
      if (bytes.compare(from + i * 32, 11, name11) == 0) return from + i * 32;
    return std::string::npos;
  }
  void Save() const { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  std::string path, bytes;
};

// A FAT directory whose entry points back at its own parent's cluster: a
// loop no tree operation may follow for ever.
TEST_F(SafetyCases, ADirectoryLoopOnAFloppyIsADamagedDisk) {
  ASSERT_EQ(hvtest::RunTool({"mmd", "-i", image_, "::/A", "::/A/B"}), 0);
  Write("A:\\KEEP.TXT", "kept");
  Write("A:\\A\\B\\F.TXT", "f");
  {
    RawImage img(image_);
    const std::size_t a = img.Entry(0, "A          ");
    ASSERT_NE(a, std::string::npos);
    const unsigned aCluster = img.U16(a + 26);
    const std::size_t b = img.Entry(aCluster, "B          ");
    ASSERT_NE(b, std::string::npos);
    img.bytes[b + 26] = char(aCluster & 0xFF);  // B is A again
    img.bytes[b + 27] = char(aCluster >> 8);
    img.Save();
  }
  for (const auto& op : std::vector<std::function<void()>>{[] { TreeSize("A:\\A"); },
                                                          [] { CopyTree("A:\\A", "C:\\copy"); },
                                                          [] { DeleteTree("A:\\A"); }})
    EXPECT_EQ(ErrorCodeOf(op), dos::deGeneralFailure);
  EXPECT_EQ(Read("A:\\KEEP.TXT"), "kept");
  EXPECT_FALSE(fs::exists(c_ / "copy/B/B")) << "no level is copied twice";
}

// A damaged FAT entry whose name bytes spell a climb out of its directory
// is never joined into a path: the tree delete fails, the file it would
// have named stays.
TEST_F(SafetyCases, AFatEntryNamedToClimbIsNeverAPath) {
  ASSERT_EQ(hvtest::RunTool({"mmd", "-i", image_, "::/SUB"}), 0);
  Write("A:\\K.TXT", "kept");
  Write("A:\\SUB\\X.TXT", "x");
  {
    RawImage img(image_);
    const std::size_t sub = img.Entry(0, "SUB        ");
    ASSERT_NE(sub, std::string::npos);
    const std::size_t x = img.Entry(img.U16(sub + 26), "X       TXT");
    ASSERT_NE(x, std::string::npos);
    img.bytes.replace(x, 11, "\\..\\..\\KTXT");
    img.Save();
  }
  EXPECT_NE(ErrorCodeOf([] { DeleteTree("A:\\SUB"); }), 0);
  EXPECT_EQ(Read("A:\\K.TXT"), "kept");
}

}  // namespace

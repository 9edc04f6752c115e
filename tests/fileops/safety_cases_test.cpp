// The transfer engine never loses a file to a name, a full disk or a
// directory it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "browse/directory_reader.h"
#include "platform/bios/int13.h"
#include "fileops/file_copy.h"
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
  int readError = 0;
  EXPECT_TRUE(ReadDirectory("C:\\t\\locked", 0x37, "*.*", 0, 0, &readError).empty());
  EXPECT_EQ(readError, dos::deAccessDenied);
  EXPECT_EQ(ReadDirectory("C:\\t", 0x37, "*.*", 0, 0, &readError).size(), 2u);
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

// A host drive on which a file opened for reading is cut to half its size
// by the time it is first read, as another program may cut a file while
// it is copied; the stream still tells the size the file had when opened.
class CutWhileRead final : public hvtest::HostDriveWrapper {
 public:
  using HostDriveWrapper::HostDriveWrapper;
  std::unique_ptr<dos::FileStream> Open(const dos::RelPath& p, dos::OpenMode m) override {
    std::unique_ptr<dos::FileStream> file = host_.Open(p, m);
    if (m != dos::OpenMode::Read) return file;
    return std::make_unique<Cut>(std::move(file), *host_.HostPath(p));
  }

 private:
  class Cut final : public dos::FileStream {
   public:
    Cut(std::unique_ptr<dos::FileStream> file, std::string host)
        : file_(std::move(file)), host_(std::move(host)), size_(file_->Size()) {}
    std::size_t Read(void* buf, std::size_t n) override {
      if (!cut_) cut_ = ::truncate(host_.c_str(), size_ / 2) == 0;
      return file_->Read(buf, n);
    }
    void Write(const void* buf, std::size_t n) override { file_->Write(buf, n); }
    std::int64_t Seek(std::int64_t offset) override { return file_->Seek(offset); }
    std::int64_t Size() override { return size_; }
    void Truncate() override { file_->Truncate(); }
    void SetTime(dos::PackedDateTime time, std::int64_t ns) override { file_->SetTime(time, ns); }
    void Close() override { file_->Close(); }

   private:
    std::unique_ptr<dos::FileStream> file_;
    std::string host_;
    std::int64_t size_;
    bool cut_ = false;
  };
};

TEST(ASourceCutWhileCopied, FailsTheCopyAndTheMoveKeepsIt) {
  hvtest::TempDir c, d;
  dos::DriveTable t;
  t.Add({'C', dos::DriveKind::Fixed, c.Path(), 0, "", false}, std::make_unique<CutWhileRead>(c.Path()));
  t.Add({'D', dos::DriveKind::Fixed, d.Path(), 0, "", false});
  dos::ScopedDosSystem sys(std::move(t));
  for (const char* dest : {"D:\\old.txt", "D:\\new.txt"}) {
    SCOPED_TRACE(dest);
    c.WriteFile("source.txt", std::string(64 * 1024, 's'));
    d.WriteFile("old.txt", "the old destination");
    EXPECT_THROW(CopyFile("C:\\source.txt", dest), dos::EInOutError);
    c.WriteFile("source.txt", std::string(64 * 1024, 's'));
    EXPECT_THROW(MoveFile("C:\\source.txt", dest), dos::EInOutError);
    EXPECT_TRUE(fs::exists(c / "source.txt")) << "the move keeps its source";
    EXPECT_EQ(hvtest::ReadFile(d / "old.txt"), "the old destination");
    EXPECT_EQ(hvtest::SortedNames(d.Path()), std::vector<std::string>{"old.txt"}) << "no part of a copy stays";
  }
}

// C: a host drive, A: a 1.44 MB floppy holding a source file of more than
// one copy chunk, so a copy from it has written part of the file when its
// damage is reached.
class DamagedFloppySource : public ::testing::Test {
 protected:
  DamagedFloppySource() : sys_(MakeTable()) {
    auto out = dos::System().Open("A:\\SRC.BIN", dos::OpenMode::Create);
    out->Write(source_.data(), source_.size());
    out->Close();
    c_.WriteFile("dest.bin", "the old destination, kept byte for byte");
  }
  ~DamagedFloppySource() override { bios::Unit(0).ClearFaults(); }

  dos::DriveTable MakeTable() {
    image_ = c_ / "floppy.img";
    hvtest::MakeImage(image_, 1440);
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'A', dos::DriveKind::Floppy, "", 4, image_, false});
    return t;
  }
  // The source's first cluster, from its directory entry.
  unsigned FirstCluster() const {
    RawImage img(image_);
    return img.U16(img.Entry(0, "SRC     BIN") + 26);
  }
  // The host drive holds what it held before, and no scratch file.
  void ExpectHostUntouched() {
    EXPECT_EQ(hvtest::ReadFile(c_ / "dest.bin"), "the old destination, kept byte for byte");
    EXPECT_EQ(hvtest::SortedNames(c_.Path()), (std::vector<std::string>{"dest.bin", "floppy.img"}));
  }
  hvtest::TempDir c_;
  std::string image_;
  const std::string source_ = [] {
    std::string s(1300 * 1024, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = char('a' + i % 23);
    return s;
  }();
  dos::ScopedDosSystem sys_;
};

TEST_F(DamagedFloppySource, ABadSectorPartWayLeavesTheOldDestinationWhole) {
  // A fresh disk holds the file in one run: its sector 2300 lies past the
  // first megabyte.
  RawImage img(image_);
  const std::size_t firstSector = img.Cluster(FirstCluster()) / 512;
  bios::Unit(0).AddBadSector(std::uint32_t(firstSector + 2300), bios::kFaultRead);
  EXPECT_THROW(CopyFile("A:\\SRC.BIN", "C:\\dest.bin"), dos::EInOutError);
  ExpectHostUntouched();
  EXPECT_THROW(MoveFile("A:\\SRC.BIN", "C:\\dest.bin"), dos::EInOutError);
  ExpectHostUntouched();
  bios::Unit(0).ClearFaults();
  std::string kept;
  ASSERT_TRUE(hvtest::MtoolsRead(image_, "SRC.BIN", kept));
  EXPECT_TRUE(kept == source_) << "the move keeps its source";
}

// A directory entry that promises more than its cluster chain holds: the
// disk is damaged there, and the copy fails rather than make a shorter file.
TEST_F(DamagedFloppySource, ASourceThatReadsShortOfItsSizeFailsTheCopy) {
  {
    RawImage img(image_);
    // FAT12: entry n at 3n/2 in each FAT copy; the chain ends after 100 clusters.
    const unsigned last = FirstCluster() + 99, fatSectors = img.U16(22), bytesPerSector = img.U16(11);
    for (unsigned copy = 0; copy < std::uint8_t(img.bytes[16]); ++copy) {
      const std::size_t at = (img.U16(14) + copy * fatSectors) * bytesPerSector + last * 3 / 2;
      if (last % 2 == 0) {
        img.bytes[at] = char(0xFF);
        img.bytes[at + 1] = char(img.bytes[at + 1] | 0x0F);
      } else {
        img.bytes[at] = char(img.bytes[at] | 0xF0);
        img.bytes[at + 1] = char(0xFF);
      }
    }
    img.Save();
  }
  for (const char* dest : {"C:\\dest.bin", "C:\\new.bin"}) {
    SCOPED_TRACE(dest);
    EXPECT_THROW(CopyFile("A:\\SRC.BIN", dest), dos::EInOutError);
    ExpectHostUntouched();
    EXPECT_THROW(MoveFile("A:\\SRC.BIN", dest), dos::EInOutError);
    ExpectHostUntouched();
    EXPECT_TRUE(dos::System().Find("A:\\SRC.BIN")) << "the move keeps its source";
  }
}

}  // namespace

#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browse/directory_reader.h"
#include "fileops/file_copy.h"
#include "fileops/transfer_engine.h"
#include "fileops/transfer_host.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "platform/vcl/long_operation.h"
#include "platform/vcl/modal_seam.h"
#include "support/hang_guard.h"
#include "support/locked_file_system.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// C: and D: two host drives (two trees), A: an empty 360 KB floppy.
class TransferEngine : public ::testing::Test {
 protected:
  TransferEngine() : sys_(MakeTable()) {}

  dos::DriveTable MakeTable() {
    c_.WriteFile("a/x.txt", "contents of x");
    c_.WriteFile("a/empty.txt", "");
    image_ = d_ / "floppy.img";
    hvtest::MakeImage(image_, 360);
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'D', dos::DriveKind::Fixed, d_.Path(), 0, "", false});
    t.Add({'A', dos::DriveKind::Floppy, "", 1, image_, false});
    return t;
  }

  // The message of the error fn raises (empty when it raises none).
  static std::string ErrorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  hvtest::TempDir c_, d_;
  std::string image_;
  dos::ScopedDosSystem sys_;
};

TEST_F(TransferEngine, CopyFileMakesANewFileWithTheSameBytes) {
  c_.SetTime("a/x.txt", 315532800);  // 1980
  ::chmod((c_ / "a/x.txt").c_str(), 0444);
  // A bare drive and a directory both take the source's name.
  CopyFile("C:\\a\\x.txt", "D:");
  c_.MakeDir("b");
  CopyFile("C:\\a\\x.txt", "C:\\b");
  CopyFile("C:\\a\\empty.txt", "C:\\b\\renamed.txt");
  for (const std::string& copy : {d_ / "x.txt", c_ / "b/x.txt"}) {
    EXPECT_EQ(hvtest::ReadFile(copy), "contents of x");
    struct stat st;
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << "the copy is not read-only";
    EXPECT_GT(st.st_mtime, std::time(nullptr) - 3600) << "the copy has the copying time";
  }
  EXPECT_TRUE(hvtest::Exists(c_ / "b/renamed.txt"));
  EXPECT_EQ(fs::file_size(c_ / "b/renamed.txt"), 0u);
  EXPECT_EQ(hvtest::SortedNames(c_ / "b"), (std::vector<std::string>{"renamed.txt", "x.txt"})) << "no scratch file stays";
}

TEST_F(TransferEngine, CopyFileReplacesAnExistingFileWhole) {
  c_.WriteFile("b/x.txt", "an older and longer version of the file");
  CopyFile("C:\\a\\x.txt", "C:\\b\\");
  EXPECT_EQ(hvtest::ReadFile(c_ / "b/x.txt"), "contents of x");
  EXPECT_EQ(hvtest::SortedNames(c_ / "b"), std::vector<std::string>{"x.txt"});
}

TEST_F(TransferEngine, CopyFileFailuresLeaveTheDisksAsTheyWere) {
  c_.WriteFile("b/locked.txt", "keep me");
  ::chmod((c_ / "b/locked.txt").c_str(), 0444);
  ASSERT_EQ(::mkfifo((c_ / "a/pipe").c_str(), 0644), 0);
  std::string big(400 * 1024, 'b');  // more than a 360 KB floppy holds
  c_.WriteFile("a/big.bin", big);
  struct Case {
    const char* what;
    std::string source, dest, message;
  } cases[] = {
      {"a missing source", "C:\\a\\nope.txt", "D:\\", "Cannot open file C:\\a\\nope.txt"},
      {"a read-only destination", "C:\\a\\x.txt", "C:\\b\\locked.txt", "Cannot create file C:\\b\\locked.txt"},
      {"a fifo", "C:\\a\\pipe", "D:\\", "Cannot open file C:\\a\\pipe: a device, fifo or socket is not copied"},
      {"the source itself", "C:\\a\\x.txt", "C:\\a", "Cannot create file C:\\a\\x.txt: it is the file copied"},
      {"a full disk", "C:\\a\\big.bin", "A:\\", "Disk full"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(ErrorOf([&] { CopyFile(k.source, k.dest); }), k.message);
  }
  EXPECT_EQ(hvtest::ReadFile(c_ / "b/locked.txt"), "keep me");
  EXPECT_EQ(hvtest::ReadFile(c_ / "a/x.txt"), "contents of x");
  EXPECT_EQ(hvtest::SortedNames(d_.Path()), std::vector<std::string>{"floppy.img"}) << "nothing created on D:";
  EXPECT_TRUE(hvtest::MtoolsTree(image_).empty()) << "no partial file stays on the full floppy";
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

TEST_F(TransferEngine, MoveFileRenamesOnOneDriveAndCopiesAcrossDrives) {
  c_.WriteFile("a/ro.txt", "read-only");
  ::chmod((c_ / "a/ro.txt").c_str(), 0444);
  c_.MakeDir("b");
  struct stat before;
  ::stat((c_ / "a/x.txt").c_str(), &before);
  MoveFile("C:\\a\\x.txt", "C:\\b");
  struct stat after;
  ASSERT_EQ(::stat((c_ / "b/x.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "a rename, no copy";
  EXPECT_FALSE(hvtest::Exists(c_ / "a/x.txt"));

  MoveFile("C:\\b\\x.txt", "A:");
  std::string onFloppy;
  EXPECT_TRUE(hvtest::MtoolsRead(image_, "X.TXT", onFloppy));
  EXPECT_EQ(onFloppy, "contents of x");
  EXPECT_FALSE(hvtest::Exists(c_ / "b/x.txt"));

  EXPECT_EQ(ErrorOf([] { MoveFile("C:\\a\\ro.txt", "D:\\"); }), "Cannot move file C:\\a\\ro.txt");
  EXPECT_TRUE(hvtest::Exists(c_ / "a/ro.txt"));
  EXPECT_FALSE(hvtest::Exists(d_ / "ro.txt"));
  EXPECT_EQ(ErrorOf([] { MoveFile("C:\\a\\ro.txt", "C:\\b"); }), "") << "within the drive it is a rename";
  EXPECT_TRUE(hvtest::Exists(c_ / "b/ro.txt"));
}

TEST_F(TransferEngine, MovingAFileOntoItselfThroughALinkKeepsIt) {
  ASSERT_EQ(::symlink("a", (c_ / "alias").c_str()), 0);
  MoveFile("C:\\a\\x.txt", "C:\\alias");
  EXPECT_EQ(hvtest::ReadFile(c_ / "a/x.txt"), "contents of x");
}

// A tree with a hidden file, a nested directory, a link to a file and a link
// to a directory outside it.
void BuildTree(const hvtest::TempDir& c) {
  c.WriteFile("t/one.txt", "1");
  c.WriteFile("t/.hidden", "h");
  c.WriteFile("t/sub/deep/two.txt", "2");
  c.WriteFile("outside/o.txt", "o");
  ASSERT_EQ(::symlink("one.txt", (c / "t/file-link").c_str()), 0);
  ASSERT_EQ(::symlink("../outside", (c / "t/dir-link").c_str()), 0);
}

void ExpectTree(const std::string& root) {
  EXPECT_EQ(hvtest::SortedNames(root), (std::vector<std::string>{".hidden", "dir-link", "file-link", "one.txt", "sub"}));
  EXPECT_EQ(hvtest::ReadFile(root + "/sub/deep/two.txt"), "2");
  EXPECT_EQ(fs::read_symlink(root + "/file-link"), "one.txt");
  EXPECT_EQ(fs::read_symlink(root + "/dir-link"), "../outside") << "the linked directory is not descended";
}

TEST_F(TransferEngine, CopyTreeAndMoveTreeRecreateLinks) {
  BuildTree(c_);
  CopyTree("C:\\t", "D:\\copy");
  ExpectTree(d_ / "copy");
  ExpectTree(c_ / "t");
  MoveTree("C:\\t", "D:\\moved");
  ExpectTree(d_ / "moved");
  EXPECT_FALSE(hvtest::Exists(c_ / "t"));
  EXPECT_EQ(hvtest::SortedNames(c_ / "outside"), std::vector<std::string>{"o.txt"});
}

TEST_F(TransferEngine, CopyTreeOntoAFloppyIsACleanFatTree) {
  c_.WriteFile("t/one.txt", "1");
  c_.WriteFile("t/sub/two.txt", "2");
  CopyTree("C:\\t", "A:\\T");
  EXPECT_EQ(hvtest::MtoolsTree(image_), (std::vector<std::string>{"/T/", "/T/one.txt", "/T/sub/", "/T/sub/two.txt"}));
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

// Host files copied onto A: keep their names as typed for other systems
// (8.3 names by the entries' case flags, others by long names), while the
// window lists them as it always has: an 8.3 name all in upper case in
// lower case, any other as it stands.
TEST_F(TransferEngine, CopiesOntoAFloppyKeepTheNamesAsTypedAndListAsBefore) {
  struct Case {
    const char* name;
    const char* listed;  // as the window shows it
  };
  const std::vector<Case> cases{
      {"notes.txt", "notes.txt"}, {"LOUD.TXT", "loud.txt"}, {"read.TXT", "read.TXT"},
      {"Mixed.txt", "Mixed.txt"}, {"gone", "gone"},         {"a long name.text", "a long name.text"},
  };
  std::vector<std::string> typed, listed;
  for (const Case& c : cases) {
    c_.WriteFile(std::string("in/") + c.name, c.name);
    CopyFile("C:\\in\\" + std::string(c.name), "A:\\");
    typed.push_back(c.name);
    listed.push_back(c.listed);
  }
  std::sort(typed.begin(), typed.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> tree = hvtest::MtoolsTree(image_);
  for (std::string& p : tree) p.erase(0, 1);
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, typed);
  std::string mdir;
  ASSERT_EQ(hvtest::RunTool({"mdir", "-a", "-i", image_, "::/"}, &mdir), 0);
  for (const char* shown : {"notes    txt", "LOUD     TXT", "read     TXT", "Mixed.txt", "gone  "})
    EXPECT_NE(mdir.find(shown), std::string::npos) << shown << " in\n" << mdir;
  std::vector<std::string> window;
  for (const TListEntry& e : ReadDirectory("A:\\", dos::faAnyFile, "*.*", 0, 0)) window.push_back(e.Info.Name);
  std::sort(window.begin(), window.end());
  EXPECT_EQ(window, listed);
  const std::string back = d_ / "back";
  fs::create_directory(back);
  ASSERT_EQ(hvtest::RunTool({"mcopy", "-s", "-n", "-i", image_, "::/*", back}), 0);
  EXPECT_EQ(hvtest::SortedNames(back), typed);
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

// However a tree copy between host drives ends early, by a stop or by a
// file it cannot copy, the destination holds whole copies only: no scratch
// file, no file cut short.
TEST_F(TransferEngine, ATreeCopyEndedPartWayLeavesOnlyWholeFiles) {
  const std::string big(3 * 1024 * 1024, 'b');
  for (int d = 0; d < 4; ++d)
    for (int f = 0; f < 60; ++f)
      c_.WriteFile("t/d" + std::to_string(d) + "/f" + std::to_string(f), f % 20 == 0 ? big : "small " + std::to_string(f));
  ASSERT_EQ(::mkfifo((c_ / "t/d2/pipe").c_str(), 0644), 0);
  const auto expectWholeCopies = [&](const std::string& dest) {
    for (const auto& e : fs::recursive_directory_iterator(dest)) {
      const std::string rel = fs::relative(e.path(), dest).string();
      EXPECT_NE(e.path().filename().string().rfind("~HV", 0), 0u) << "scratch file left: " << rel;
      if (e.is_regular_file()) {
        EXPECT_EQ(hvtest::ReadFile(e.path()), hvtest::ReadFile(c_ / ("t/" + rel))) << rel;
      }
    }
  };
  {
    const vcl::LongOperation operation("copy");
    // Asked for before the first chunk: the copy's first stop point takes it,
    // whatever its files have been made by then.
    vcl::LongOperation::RequestStop();
    EXPECT_THROW(CopyTree("C:\\t", "D:\\stopped"), ETransferStopped);
  }
  expectWholeCopies(d_ / "stopped");
  EXPECT_NE(ErrorOf([] { CopyTree("C:\\t", "D:\\failed"); }).find("C:\\t\\d2\\pipe"), std::string::npos);
  expectWholeCopies(d_ / "failed");
}

TEST_F(TransferEngine, ADestinationThatCannotBeMadeIsWarnedAndSkipped) {
  c_.WriteFile("t/one.txt", "1");
  d_.WriteFile("t", "a file where the directory would go");
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);
  MoveTree("C:\\t", "D:\\t");
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].text, "Cannot create directory");
  EXPECT_TRUE(hvtest::Exists(c_ / "t/one.txt")) << "the source stays";
  EXPECT_EQ(hvtest::ReadFile(d_ / "t"), "a file where the directory would go");
}

// Were the rule broken, the copy would go on copying its own copies.
TEST_F(TransferEngine, TreesAreNeverCopiedIntoThemselves) {
  c_.WriteFile("t/one.txt", "1");
  c_.MakeDir("t/sub");
  ASSERT_EQ(::symlink("t/sub", (c_ / "into").c_str()), 0);
  const hvtest::HangGuard guard(5, "a tree copied into itself");
  EXPECT_EQ(ErrorOf([] { CopyTree("C:\\t", "C:\\into\\t"); }), "Cannot copy directory C:\\t into itself");
  EXPECT_EQ(ErrorOf([] { MoveTree("C:\\t", "C:\\into\\t"); }), "Cannot copy directory C:\\t into itself");
  EXPECT_EQ(hvtest::SortedNames(c_ / "t"), (std::vector<std::string>{"one.txt", "sub"}));
  EXPECT_TRUE(hvtest::SortedNames(c_ / "t/sub").empty());
}

TEST_F(TransferEngine, DeleteTreeRemovesLinksNotWhatTheyPointAt) {
  BuildTree(c_);
  DeleteTree("C:\\t");
  EXPECT_FALSE(hvtest::Exists(c_ / "t"));
  EXPECT_EQ(hvtest::SortedNames(c_ / "outside"), std::vector<std::string>{"o.txt"});
  ASSERT_EQ(::symlink("outside", (c_ / "linked").c_str()), 0);
  DeleteTree("C:\\linked");
  EXPECT_FALSE(hvtest::Exists(c_ / "linked"));
  EXPECT_EQ(hvtest::SortedNames(c_ / "outside"), std::vector<std::string>{"o.txt"});
}

TEST_F(TransferEngine, DeleteTreeStopsAtADirectoryItCannotEmpty) {
  c_.WriteFile("t/sub/ro.txt", "stays");
  c_.WriteFile("t/sub/gone.txt", "goes");
  ::chmod((c_ / "t/sub/ro.txt").c_str(), 0444);
  EXPECT_FALSE(ErrorOf([] { DeleteTree("C:\\t"); }).empty());
  EXPECT_EQ(hvtest::SortedNames(c_ / "t/sub"), std::vector<std::string>{"ro.txt"});
}

TEST_F(TransferEngine, FloppyLongNamesKeepTheirCaseAndCompareWithoutIt) {
  c_.WriteFile("Quarterly Report.docx", "report");
  c_.WriteFile("readme.txt", "read me");
  CopyFile("C:\\Quarterly Report.docx", "A:\\");
  CopyFile("C:\\readme.txt", "A:\\");
  std::vector<std::string> tree = hvtest::MtoolsTree(image_);
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, (std::vector<std::string>{"/Quarterly Report.docx", "/readme.txt"}));
  // The same file under another case is the file copied, not a second one.
  EXPECT_EQ(ErrorOf([] { CopyFile("A:\\readme.txt", "A:\\README.TXT"); }),
            "Cannot create file A:\\README.TXT: it is the file copied");
  EXPECT_EQ(ErrorOf([] { CopyFile("A:\\Quarterly Report.docx", "A:\\QUARTERLY REPORT.DOCX"); }),
            "Cannot create file A:\\QUARTERLY REPORT.DOCX: it is the file copied");
  std::string read;
  ASSERT_TRUE(hvtest::MtoolsRead(image_, "/README.TXT", read));
  EXPECT_EQ(read, "read me");
  dos::System().MkDir("A:\\Long Directory");
  {
    const hvtest::HangGuard guard(5, "a floppy tree copied into itself");
    EXPECT_EQ(ErrorOf([] { CopyTree("A:\\Long Directory", "A:\\long directory\\inner"); }),
              "Cannot copy directory A:\\Long Directory into itself");
  }
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

TEST_F(TransferEngine, AFullFloppyRootDirectorySaysSo) {
  for (int i = 0; i < 112; ++i) CopyFile("C:\\a\\empty.txt", "A:\\file" + std::to_string(i) + ".dat");
  const std::string error = ErrorOf([] { CopyFile("C:\\a\\x.txt", "A:\\file0217.dat"); });
  EXPECT_EQ(error.rfind("Cannot create file A:\\file0217.dat. The root directory of A: is full", 0), 0u) << error;
  EXPECT_EQ(hvtest::Fsck(image_), 0);
}

}  // namespace

namespace {

// A host drive that holds files of at most 4 GB less one byte, as FAT does.
// It counts the files opened for writing, and a write past its first
// megabyte fails (Disk full), so that a copy it should have refused ends
// soon rather than writing gigabytes.
class FatSizedFiles final : public hvtest::HostDriveWrapper {
 public:
  using HostDriveWrapper::HostDriveWrapper;
  dos::SpaceInfo Space() override {
    dos::SpaceInfo s = host_.Space();
    s.maxFileBytes = 0xFFFFFFFFll;
    return s;
  }
  std::unique_ptr<dos::FileStream> Open(const dos::RelPath& p, dos::OpenMode m) override {
    std::unique_ptr<dos::FileStream> file = host_.Open(p, m);
    if (m == dos::OpenMode::Read) return file;
    ++openedForWriting;
    return std::make_unique<Short>(std::move(file));
  }
  int openedForWriting = 0;

 private:
  class Short final : public dos::FileStream {
   public:
    explicit Short(std::unique_ptr<dos::FileStream> file) : file_(std::move(file)) {}
    std::size_t Read(void* buf, std::size_t n) override { return file_->Read(buf, n); }
    void Write(const void* buf, std::size_t n) override {
      if ((written_ += n) > (1u << 20)) dos::RaiseInOutError(dos::deDiskFull);
      file_->Write(buf, n);
    }
    std::int64_t Seek(std::int64_t offset) override { return file_->Seek(offset); }
    std::int64_t Size() override { return file_->Size(); }
    void Truncate() override { file_->Truncate(); }
    void SetTime(dos::PackedDateTime time, std::int64_t ns) override { file_->SetTime(time, ns); }
    void Close() override { file_->Close(); }

   private:
    std::unique_ptr<dos::FileStream> file_;
    std::size_t written_ = 0;
  };
};

// A file larger than its destination's file system holds is refused before
// the copy starts, by a message that names it and the limit, and nothing
// is written there: not on a stand-in drive with FAT's limit (as a new
// file, in place of an old one, or moved), not on a real FAT floppy.
TEST(AFileTooLargeForTheDestination, IsRefusedBeforeAnythingIsWritten) {
  hvtest::TempDir c, d, images;
  const std::string floppy = images / "floppy.img";
  ASSERT_TRUE(hvtest::MakeImage(floppy, 1440));
  dos::DriveTable t = hvtest::TableWithC(c.Path());
  auto standIn = std::make_unique<FatSizedFiles>(d.Path());
  const FatSizedFiles& drive = *standIn;
  t.Add({'D', dos::DriveKind::Fixed, d.Path(), 0, "", false}, std::move(standIn));
  t.Add({'A', dos::DriveKind::Floppy, "", 4, floppy, false});
  dos::ScopedDosSystem sys(std::move(t));
  // Sparse: five gigabytes that take no room.
  c.WriteFile("big.bin", "");
  ASSERT_EQ(::truncate((c / "big.bin").c_str(), 5ll << 30), 0);
  d.WriteFile("old.bin", "the old file");
  const std::string limit = "4,294,967,295 bytes";
  const std::function<void()> copies[] = {
      [] { CopyFile("C:\\big.bin", "D:\\"); },
      [] { CopyFile("C:\\big.bin", "D:\\old.bin"); },
      [] { MoveFile("C:\\big.bin", "D:\\moved.bin"); },
      [] { CopyFile("C:\\big.bin", "A:\\"); },
  };
  for (const auto& copy : copies) {
    std::string error;
    try {
      copy();
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_NE(error.find("C:\\big.bin"), std::string::npos) << error;
    EXPECT_NE(error.find(limit), std::string::npos) << error;
  }
  EXPECT_EQ(drive.openedForWriting, 0) << "nothing opened for writing on D:";
  EXPECT_EQ(hvtest::SortedNames(d.Path()), std::vector<std::string>{"old.bin"}) << "nothing made on D:";
  EXPECT_EQ(hvtest::ReadFile(d / "old.bin"), "the old file");
  EXPECT_EQ(fs::file_size(c / "big.bin"), 5ull << 30) << "the move keeps its source";
  EXPECT_EQ(hvtest::MtoolsTree(floppy), std::vector<std::string>{}) << "nothing made on A:";
  EXPECT_EQ(hvtest::Fsck(floppy), 0);
  // A file within the limit is copied as ever.
  c.WriteFile("small.bin", "small");
  CopyFile("C:\\small.bin", "D:\\");
  EXPECT_EQ(hvtest::ReadFile(d / "small.bin"), "small");
}

}  // namespace

namespace {

// A host drive on which the first write of a copy brings an interrupt, as
// Ctrl+C in the terminal of a command-line copy would.
class InterruptedOnWrite final : public hvtest::HostDriveWrapper {
 public:
  using HostDriveWrapper::HostDriveWrapper;
  std::unique_ptr<dos::FileStream> Open(const dos::RelPath& p, dos::OpenMode m) override {
    std::unique_ptr<dos::FileStream> file = host_.Open(p, m);
    if (m == dos::OpenMode::Read) return file;
    return std::make_unique<Interrupting>(std::move(file));
  }

 private:
  class Interrupting final : public dos::FileStream {
   public:
    explicit Interrupting(std::unique_ptr<dos::FileStream> file) : file_(std::move(file)) {}
    std::size_t Read(void* buf, std::size_t n) override { return file_->Read(buf, n); }
    void Write(const void* buf, std::size_t n) override {
      file_->Write(buf, n);
      ::raise(SIGINT);
    }
    std::int64_t Seek(std::int64_t offset) override { return file_->Seek(offset); }
    std::int64_t Size() override { return file_->Size(); }
    void Truncate() override { file_->Truncate(); }
    void SetTime(dos::PackedDateTime time, std::int64_t ns) override { file_->SetTime(time, ns); }
    void Close() override { file_->Close(); }

   private:
    std::unique_ptr<dos::FileStream> file_;
  };
};

// Under TStopOnSignals an interrupt in the middle of a transfer stops it at
// the next safe point: the file being copied is removed, the source stays,
// and the transfer ends as a stop the window asks for (no error).
TEST(AnInterruptedTransfer, StopsWithoutAPartialFile) {
  hvtest::TempDir c, d;
  dos::DriveTable t = hvtest::TableWithC(c.Path());
  t.Add({'D', dos::DriveKind::Fixed, d.Path(), 0, "", false}, std::make_unique<InterruptedOnWrite>(d.Path()));
  dos::ScopedDosSystem sys(std::move(t));
  c.WriteFile("tree/big.bin", std::string(4 << 20, 'b'));
  for (const bool isMove : {false, true}) {
    SCOPED_TRACE(isMove ? "move" : "copy");
    TTransferAnswers answers;
    {
      const TStopOnSignals stopOnSignals;
      hvtest::ModalScript script;
      script.AnswerAllWith(vcl::mrYes);
      TransferToTarget(TransferEndOf("C:\\tree\\big.bin"), TransferEndOf("D:\\"), dpDrive, isMove, answers, nullptr);
      EXPECT_TRUE(TStopOnSignals::Signalled());
    }
    EXPECT_EQ(hvtest::SortedNames(d.Path()), std::vector<std::string>{}) << "no partial file";
    EXPECT_EQ(fs::file_size(c / "tree/big.bin"), 4u << 20) << "the source stays";
  }
  // Once the object has gone, the signal that came stops nothing more.
  CopyFile("C:\\tree\\big.bin", "C:\\again.bin");
  EXPECT_EQ(fs::file_size(c / "again.bin"), 4u << 20);
}

}  // namespace

/*
 * Runs the DOS file services on real temporary directories and checks both their DOS answers and
 * what happened to the host files below. The fixture fills two trees, enters them in a drive table
 * and hands that table to a scoped system, which the tests call. Searches are reduced to sets of
 * names and thrown errors to their codes, so expectations compare plain values. Current
 * directories are state of that system, so the first ChDir calls of a test decide what its
 * relative paths mean.
 */
#include "platform/dos/dos_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "support/temp_dir.h"

namespace {

using dos::EInOutError;

// C: and D: on two temp trees; A: a floppy unit without a disk.
class DosSystemTest : public ::testing::Test {
 protected:
  DosSystemTest() : sys_(MakeTable()) {}

  // The tree is shaped for the tests: a.txt and B.TXT differ in case for the masks, .hidden gets
  // its attribute from its leading dot, and sub has contents so that removing it must fail.
  dos::DriveTable MakeTable() {
    c_.MakeDir("sub/deeper");
    c_.WriteFile("a.txt", "alpha");
    c_.WriteFile("B.TXT", "bravo");
    c_.WriteFile(".hidden", "");
    c_.WriteFile("sub/inner.doc", "inner");
    d_.MakeDir("other");
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'D', dos::DriveKind::Fixed, d_.Path(), 0, "", false});
    t.Add({'A', dos::DriveKind::Floppy, "", 4, "", false});
    return t;
  }

  // A set, because the host lists a directory in no fixed order. An error from FindFirst ends the
  // loop as a finished search does, so an empty result does not tell the two apart.
  std::set<std::string> Find(const std::string& pattern, int mask) {
    std::set<std::string> names;
    dos::TSearchRec rec;
    for (int r = sys_->FindFirst(pattern, mask, rec); r == 0; r = sys_->FindNext(rec)) names.insert(rec.Name);
    sys_->FindClose(rec);
    return names;
  }

  // 0 means that f raised no DOS error; an exception of another type passes through and fails the
  // test.
  int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  }

  // The order of these members matters: MakeTable runs while sys_ is initialized and writes into
  // both trees, so they must be constructed first. They are also destroyed after it.
  hvtest::TempDir c_, d_;
  dos::ScopedDosSystem sys_;
};

TEST_F(DosSystemTest, ExpandsPathsAgainstTheCurrentDirectoryOfEachDrive) {
  sys_->ChDir("C:\\sub");
  sys_->ChDir("D:\\other");  // also makes D: current
  EXPECT_EQ(sys_->CurrentDrive(), 3);
  // A letter without a backslash starts from that drive's own directory, even while D: is current:
  // C:..\y starts in C:\sub, climbs to the root and gives C:\y. Surplus climbs stop at the root, a
  // trailing backslash is kept, and the named files need not exist.
  const struct {
    const char* in;
    const char* out;
  } table[] = {
      {"x.txt", "D:\\other\\x.txt"},
      {"C:x.txt", "C:\\sub\\x.txt"},
      {"C:..\\y", "C:\\y"},
      {"\\a\\.\\b\\..\\c", "D:\\a\\c"},
      {"c:/sub/deeper/", "C:\\sub\\deeper\\"},
      {"C:\\Mixed\\Case.Txt", "C:\\Mixed\\Case.Txt"},
      {"C:\\..\\..\\..", "C:\\"},
      {"C:", "C:\\sub"},
      {"..\\..\\..\\etc\\passwd", "D:\\etc\\passwd"},
  };
  for (const auto& row : table) EXPECT_EQ(sys_->ExpandFileName(row.in), row.out) << row.in;
  // GetDir counts drives from 1 and takes 0 as the current one, while CurrentDrive counts from 0:
  // 3 is C: here but D: above.
  EXPECT_EQ(sys_->GetDir(3), "C:\\sub");
  EXPECT_EQ(sys_->GetDir(0), "D:\\other");
  // A bare letter switches drives and keeps the directory that drive already had.
  sys_->ChDir("C:");
  EXPECT_EQ(sys_->CurrentDrive(), 2);
  EXPECT_EQ(sys_->GetDir(0), "C:\\sub");
}

TEST_F(DosSystemTest, ChangesDirectoryRelativelyAndNeverAboveTheRoot) {
  sys_->ChDir("C:\\");
  sys_->ChDir("sub");
  sys_->ChDir("deeper");
  EXPECT_EQ(sys_->GetDir(0), "C:\\sub\\deeper");
  sys_->ChDir("..");
  EXPECT_EQ(sys_->GetDir(0), "C:\\sub");
  sys_->ChDir("..\\..\\..");
  EXPECT_EQ(sys_->GetDir(0), "C:\\");
  EXPECT_EQ(ErrorOf([&] { sys_->ChDir("missing"); }), dos::dePathNotFound);
  EXPECT_EQ(ErrorOf([&] { sys_->ChDir("a.txt"); }), dos::dePathNotFound);
  // Q: is not in the table at all, whereas A: is there but holds no disk; the two give different
  // codes.
  EXPECT_EQ(ErrorOf([&] { sys_->ChDir("Q:\\"); }), dos::deInvalidDrive);
  EXPECT_EQ(ErrorOf([&] { sys_->ChDir("A:\\"); }), dos::deNotReady);
  EXPECT_EQ(sys_->GetDir(0), "C:\\") << "a failed change leaves the directory alone";
}

TEST_F(DosSystemTest, DirectoryPathNamesWhatAChangeWouldMakeCurrentAndChangesNothing) {
  sys_->ChDir("C:\\sub");
  sys_->ChDir("D:\\other");
  EXPECT_EQ(sys_->DirectoryPath("C:deeper"), "C:\\sub\\deeper");
  EXPECT_EQ(sys_->DirectoryPath("C:"), "C:\\sub");
  EXPECT_EQ(sys_->DirectoryPath(".."), "D:\\");
  // The trailing backslash is dropped here, unlike in ExpandFileName, which keeps it.
  EXPECT_EQ(sys_->DirectoryPath("C:\\sub\\deeper\\"), "C:\\sub\\deeper");
  EXPECT_EQ(ErrorOf([&] { sys_->DirectoryPath("C:\\a.txt"); }), dos::dePathNotFound);
  EXPECT_EQ(ErrorOf([&] { sys_->DirectoryPath("Q:\\"); }), dos::deInvalidDrive);
  EXPECT_EQ(ErrorOf([&] { sys_->DirectoryPath("A:\\"); }), dos::deNotReady);
  EXPECT_EQ(sys_->GetDir(0), "D:\\other");
  EXPECT_EQ(sys_->GetDir(3), "C:\\sub");
}

TEST_F(DosSystemTest, HostMappingStaysInsideTheDrive) {
  EXPECT_EQ(sys_->HostPath("C:\\..\\..\\x"), c_.Path() + "/x");
  // The first climb leaves sub for the root and the other two have no effect, so a.txt is looked
  // for directly in the drive's tree.
  EXPECT_EQ(sys_->HostPath("C:\\sub\\..\\..\\..\\a.txt"), c_.Path() + "/a.txt");
  EXPECT_EQ(sys_->HostPath("C:\\a/../../b"), c_.Path() + "/b");
  EXPECT_EQ(sys_->DosPathOfHost(c_.Path() + "/sub/inner.doc"), "C:\\sub\\inner.doc");
  EXPECT_EQ(sys_->DosPathOfHost(d_.Path()), "D:\\");
  // A host path below no drive's root is an ordinary empty answer, not an error.
  EXPECT_EQ(sys_->DosPathOfHost("/nowhere/else"), std::nullopt);
}

TEST_F(DosSystemTest, AttributeMaskSelectsHiddenSystemAndDirectoryEntries) {
  ASSERT_EQ(::mkfifo((c_ / "pipe").c_str(), 0600), 0);
  using S = std::set<std::string>;
  // Mask 0 finds the plain files. The hidden, system and directory bits each add their kind to
  // these and do not restrict the search to it.
  EXPECT_EQ(Find("C:\\*.*", 0), (S{"a.txt", "B.TXT"}));
  EXPECT_EQ(Find("C:\\*.*", dos::faDirectory), (S{"a.txt", "B.TXT", "sub"}));
  EXPECT_EQ(Find("C:\\*.*", dos::faHidden), (S{"a.txt", "B.TXT", ".hidden"}));
  EXPECT_EQ(Find("C:\\*.*", dos::faSysFile), (S{"a.txt", "B.TXT", "pipe"}));
  EXPECT_EQ(Find("C:\\*.*", dos::faAnyFile), (S{"a.txt", "B.TXT", ".hidden", "sub", "pipe"}));
  // The volume bit alone differs from the others: it does not bring the plain files along.
  EXPECT_EQ(Find("C:\\*.*", dos::faVolumeID), S{}) << "host drives have no volume label";
  EXPECT_EQ(Find("C:\\*.TXT", 0), (S{"a.txt", "B.TXT"})) << "masks ignore case";
  // "." and ".." are found in subdirectories only.
  EXPECT_EQ(Find("C:\\sub\\*.*", dos::faDirectory), (S{".", "..", "deeper", "inner.doc"}));
  EXPECT_EQ(Find("C:\\sub\\*.*", 0), (S{"inner.doc"}));
}

TEST_F(DosSystemTest, SearchResultsCarrySizeDateAndErrors) {
  c_.SetTime("a.txt", 1700000000);
  dos::TSearchRec rec;
  ASSERT_EQ(sys_->FindFirst("C:\\a.txt", dos::faAnyFile, rec), 0);
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.Time, dos::PackDateTime(1700000000));
  EXPECT_EQ(rec.MtimeNs, 1700000000LL * 1000000000);
  EXPECT_EQ(sys_->FindNext(rec), dos::deNoMoreFiles);
  // An exact name is looked up by the drive's name rules: case counts on host drives.
  EXPECT_EQ(sys_->FindFirst("C:\\A.TXT", dos::faAnyFile, rec), dos::deFileNotFound);
  // A pattern that matches nothing ends the search at once, while an exact name that is missing is
  // a file not found, and a missing directory a path not found.
  EXPECT_EQ(sys_->FindFirst("C:\\*.xyz", dos::faAnyFile, rec), dos::deNoMoreFiles);
  EXPECT_EQ(sys_->FindFirst("C:\\missing\\*.*", dos::faAnyFile, rec), dos::dePathNotFound);
  EXPECT_EQ(sys_->FindFirst("A:\\*.*", dos::faAnyFile, rec), dos::deNotReady);
  EXPECT_EQ(sys_->FindFirst("Q:\\*.*", dos::faAnyFile, rec), dos::deInvalidDrive);
}

// Linux lets a file without write permission be unlinked from a writable directory, and lets root
// write to it, so these refusals cannot be left to the host's own checks.
TEST_F(DosSystemTest, ReadOnlyFilesCannotBeDeletedOrWrittenEvenByRoot) {
  sys_->SetAttr("C:\\a.txt", dos::faReadOnly);
  EXPECT_TRUE(sys_->GetAttr("C:\\a.txt") & dos::faReadOnly);
  EXPECT_EQ(ErrorOf([&] { sys_->DeleteFile("C:\\a.txt"); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorOf([&] { sys_->Open("C:\\a.txt", dos::OpenMode::Create); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorOf([&] { sys_->Open("C:\\a.txt", dos::OpenMode::Write); }), dos::deAccessDenied);
  // Create would have emptied the file, so the old text shows that it was refused before anything
  // was truncated.
  EXPECT_EQ(hvtest::ReadFile(c_ / "a.txt"), "alpha");
  // With the attribute cleared the same deletion succeeds, which shows that the attribute alone
  // had blocked it.
  sys_->SetAttr("C:\\a.txt", 0);
  sys_->DeleteFile("C:\\a.txt");
  EXPECT_EQ(ErrorOf([&] { sys_->GetAttr("C:\\a.txt"); }), dos::deFileNotFound);
}

TEST_F(DosSystemTest, AttributesFollowTheHostAndKeepTheRestInAnExtendedAttribute) {
  EXPECT_EQ(sys_->GetAttr("C:\\a.txt"), dos::faArchive) << "a file without stored bits counts as archived";
  EXPECT_EQ(sys_->GetAttr("C:\\.hidden"), dos::faHidden | dos::faArchive);
  EXPECT_EQ(sys_->GetAttr("C:\\sub"), dos::faDirectory);
  ASSERT_EQ(::mkfifo((c_ / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(sys_->GetAttr("C:\\pipe") & dos::faSysFile);
  // Some file systems hold no user attributes. The checks above need none, so only the rest of the
  // test is skipped.
  if (::setxattr((c_ / "B.TXT").c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user xattrs here";
  sys_->SetAttr("C:\\B.TXT", dos::faHidden | dos::faSysFile);
  EXPECT_EQ(sys_->GetAttr("C:\\B.TXT"), dos::faHidden | dos::faSysFile);
  sys_->SetAttr("C:\\B.TXT", 0);
  EXPECT_EQ(sys_->GetAttr("C:\\B.TXT"), 0) << "a cleared archive bit stays cleared";
  // getxattr adds no terminating NUL; the zeroed buffer and the byte held back provide it for the
  // string comparison.
  char value[16] = {};
  ASSERT_GT(::getxattr((c_ / "B.TXT").c_str(), "user.DOSATTRIB", value, sizeof value - 1), 0);
  // Zero has to be stored explicitly, since a file without a stored value would count as archived
  // again.
  EXPECT_STREQ(value, "0x00");
}

TEST_F(DosSystemTest, RenameStaysOnOneDriveAndNeverReplaces) {
  EXPECT_EQ(ErrorOf([&] { sys_->RenameFile("C:\\a.txt", "D:\\a.txt"); }), dos::deNotSameDevice);
  // A plain rename on the host would silently replace B.TXT, hence the look at its contents
  // afterwards.
  EXPECT_EQ(ErrorOf([&] { sys_->RenameFile("C:\\a.txt", "C:\\B.TXT"); }), dos::deAccessDenied);
  EXPECT_EQ(hvtest::ReadFile(c_ / "B.TXT"), "bravo");
  sys_->RenameFile("C:\\a.txt", "C:\\sub\\moved.txt");
  EXPECT_EQ(hvtest::ReadFile(c_ / "sub/moved.txt"), "alpha");
}

TEST_F(DosSystemTest, DirectoriesAreMadeAndRemovedAsDosDoes) {
  sys_->MkDir("C:\\new");
  EXPECT_EQ(ErrorOf([&] { sys_->MkDir("C:\\new"); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorOf([&] { sys_->MkDir("C:\\nope\\new"); }), dos::dePathNotFound);
  EXPECT_EQ(ErrorOf([&] { sys_->Open("C:\\nope\\x.txt", dos::OpenMode::Create); }), dos::dePathNotFound);
  EXPECT_EQ(ErrorOf([&] { sys_->RmDir("C:\\sub"); }), dos::deAccessDenied) << "not empty";
  sys_->ChDir("C:\\new");
  EXPECT_EQ(ErrorOf([&] { sys_->RmDir("C:\\new"); }), 16) << "the current directory";
  // The directory can be removed only once it is no longer current.
  sys_->ChDir("C:\\");
  sys_->RmDir("C:\\new");
  EXPECT_EQ(ErrorOf([&] { sys_->RmDir("C:\\a.txt"); }), dos::dePathNotFound);
}

TEST_F(DosSystemTest, FilesReadAndWriteAndSpecialFilesAreRefused) {
  auto f = sys_->Open("C:\\sub\\new.bin", dos::OpenMode::Create);
  f->Write("hello", 5);
  f->Close();
  f = sys_->Open("C:\\sub\\new.bin", dos::OpenMode::Read);
  char buf[8] = {};
  // A read beyond the end is no error: 8 bytes are asked for and 5 arrive, then 0 marks the end.
  EXPECT_EQ(f->Read(buf, sizeof buf), 5u);
  EXPECT_EQ(f->Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f->Size(), 5);
  f->Close();
  ASSERT_EQ(::mkfifo((c_ / "pipe").c_str(), 0600), 0);
  // A plain open of a FIFO for reading waits for a writer, so without the refusal the test would
  // hang here.
  EXPECT_EQ(ErrorOf([&] { sys_->Open("C:\\pipe", dos::OpenMode::Read); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorOf([&] { sys_->Open("C:\\sub", dos::OpenMode::Read); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorOf([&] { sys_->Open("C:\\missing.txt", dos::OpenMode::Read); }), dos::deFileNotFound);
}

TEST_F(DosSystemTest, SpaceAndDriveKinds) {
  EXPECT_GT(sys_->DiskFree(3), 0);
  EXPECT_GE(sys_->DiskSize(3), sys_->DiskFree(3));
  EXPECT_EQ(sys_->DiskFree(1), -1) << "a floppy drive without a disk";
  // DiskFree counts from 1, so 17 is Q:. DriveType below counts from 0, where A: is 0, C: is 2 and
  // Q: is 16.
  EXPECT_EQ(sys_->DiskFree(17), -1) << "no such drive";
  EXPECT_EQ(sys_->MediaByte(3), 0xF8);
  EXPECT_EQ(sys_->DriveType(0), 2);
  EXPECT_EQ(sys_->DriveType(2), 3);
  EXPECT_EQ(sys_->DriveType(16), 0);
}

}  // namespace

namespace {

// A resolved path answers for its entry and changes it as the services on
// its DOS path do: the same rules for a drive's root and across drives, and
// a replace that puts the new file in the old one's place.
TEST_F(DosSystemTest, AResolvedPathActsOnItsEntryWithoutResolvingAgain) {
  const dos::ResolvedPath a = sys_->Resolve("C:\\a.txt"), root = sys_->Resolve("C:\\"),
                          other = sys_->Resolve("D:\\other\\a.txt");
  EXPECT_EQ(a.FullPath(), "C:\\a.txt");
  EXPECT_EQ(a.Parent().FullPath(), "C:\\");
  EXPECT_EQ(root.Child("sub").Child("inner.doc").Find()->size, 5);
  EXPECT_EQ(a.Identity(), sys_->Identity("C:\\a.txt"));
  // Resolving a missing name succeeds; only the lookup comes back empty, so a path can be resolved
  // before its file exists.
  EXPECT_FALSE(sys_->Resolve("C:\\nothing").Find());
  EXPECT_EQ(ErrorOf([&] { root.Open(dos::OpenMode::Read); }), dos::deAccessDenied);
  EXPECT_EQ(ErrorOf([&] { root.Delete(); }), dos::deFileNotFound);
  EXPECT_EQ(ErrorOf([&] { a.RenameTo(other); }), dos::deNotSameDevice);
  // The missing source has to be noticed before the target is given up, or a.txt would be lost.
  EXPECT_EQ(ErrorOf([&] { sys_->Resolve("C:\\gone.txt").ReplaceOnto(a); }), dos::deFileNotFound);
  EXPECT_EQ(hvtest::ReadFile(c_ / "a.txt"), "alpha") << "a failed replace keeps the old file";
  // Here an existing target is replaced, which RenameFile refuses. The path resolved at the start
  // still names the right entry after its file has changed.
  sys_->Resolve("C:\\B.TXT").ReplaceOnto(a);
  EXPECT_EQ(hvtest::ReadFile(c_ / "a.txt"), "bravo");
  EXPECT_FALSE(hvtest::Exists(c_ / "B.TXT"));
}

}  // namespace

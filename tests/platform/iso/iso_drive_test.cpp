// A CD-ROM image drive is read-only: every change is refused as the CD-ROM
// extensions refuse it and leaves the image as it was; its space, media
// byte and readiness follow the image file at its path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "iso_fixture.h"
#include "platform/dos/attributes.h"

namespace {

// Puts a CD-ROM file system straight on a fresh image, without a drive table or DOS services
// between. The tests keep using this one object while they try to change the disc, or swap the
// image file under it.
class IsoDrive : public ::testing::Test {
 protected:
  IsoDrive() {
    t_.WriteFile("src/file.txt", "content");
    t_.WriteFile("src/dir/inner.txt", "inner");
    t_.MakeDir("src/empty");
    // The target is relative, so the link still leads to dir once both are on the disc.
    std::filesystem::create_directory_symlink("dir", t_ / "src/dirlink");
    EXPECT_TRUE(hvtest::MakeIso(t_ / "src", image_, {"-J", "-R", "-V", "DISC1"}));
    fs_ = dos::MakeCdromImageFileSystem('E', image_);
  }
  hvtest::TempDir t_;
  std::string image_ = t_ / "disc.iso";
  // Declared last and so destroyed first, before the temporary directory that holds its image.
  std::unique_ptr<dos::FileSystem> fs_;
};

TEST_F(IsoDrive, EveryChangeIsRefusedAndTheImageStaysAsItWas) {
  const std::string before = hvtest::ReadFile(image_);
  // The time is kept beside the contents, since rewriting the same bytes would leave the contents
  // equal.
  struct stat was;
  ASSERT_EQ(::stat(image_.c_str(), &was), 0);
  // Each change is one that a writable drive could carry out: the files named exist, the new names
  // are free and "empty" is empty. A refusal therefore comes from the drive being read-only, not
  // from a bad name.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"open for writing", [&] { fs_->Open({"file.txt"}, dos::OpenMode::Write); }},
      {"open for reading and writing", [&] { fs_->Open({"file.txt"}, dos::OpenMode::ReadWrite); }},
      {"create over a file", [&] { fs_->Open({"file.txt"}, dos::OpenMode::Create); }},
      {"create a new file", [&] { fs_->Open({"new.txt"}, dos::OpenMode::CreateNew); }},
      {"remove", [&] { fs_->Remove({"file.txt"}); }},
      {"rename", [&] { fs_->Rename({"file.txt"}, {"other.txt"}); }},
      {"make a directory", [&] { fs_->MakeDir({"new"}); }},
      {"remove a directory", [&] { fs_->RemoveDir({"empty"}); }},
      {"set attributes", [&] { fs_->SetAttr({"file.txt"}, 0); }},
      {"create a volume label", [&] { fs_->CreateVolumeLabel("LABEL"); }},
      {"delete the volume label", [&] { fs_->DeleteVolumeLabel(); }},
      {"make a link", [&] { fs_->MakeLink({"l"}, "file.txt"); }},
  };
  for (const auto& [what, change] : changes) {
    try {
      change();
      // Records the failure without leaving the loop, so the remaining changes are still tried.
      ADD_FAILURE() << what << " was not refused";
    } catch (const dos::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, dos::deAccessDenied) << what;
    }
  }
  // An open file takes no writes either.
  std::unique_ptr<dos::FileStream> f = fs_->Open({"file.txt"}, dos::OpenMode::Read);
  // The stream was opened for reading, which succeeds, so here the refusal has to come from the
  // stream's own methods.
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { f->Write("x", 1); }, [&] { f->Truncate(); }, [&] { f->SetTime(0, 1); }}) {
    EXPECT_THROW(change(), dos::EInOutError);
  }
  // Closed before the image is compared, so that anything written on closing would show too.
  f.reset();
  EXPECT_EQ(hvtest::ReadFile(image_), before);
  struct stat now;
  ASSERT_EQ(::stat(image_.c_str(), &now), 0);
  EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
  EXPECT_EQ(hvtest::ReadAll(*fs_, {"file.txt"}), "content");
}

TEST_F(IsoDrive, SpaceLabelMediaAndEntries) {
  ASSERT_TRUE(fs_->Ready());
  const dos::SpaceInfo space = fs_->Space();
  EXPECT_EQ(space.totalBytes, std::int64_t(std::filesystem::file_size(image_)));
  EXPECT_EQ(space.freeBytes, 0);
  EXPECT_EQ(space.freeClusters, 0u);
  // The geometry must multiply out to the exact size of the image, with no part cluster rounded
  // away or added.
  EXPECT_EQ(space.bytesPerSector * space.sectorsPerCluster * space.totalClusters, std::uint64_t(space.totalBytes));
  EXPECT_EQ(fs_->MediaByte(), 0xF8);
  EXPECT_EQ(fs_->VolumeLabel(), "DISC1");
  const std::optional<dos::DirEntry> root = fs_->Lookup({});
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "");
  EXPECT_TRUE(root->attr & dos::faDirectory);
  const std::optional<dos::DirEntry> dir = fs_->Lookup({"dir"});
  ASSERT_TRUE(dir);
  // Compared whole, so no further attribute bit may be set.
  EXPECT_EQ(dir->attr, dos::faReadOnly | dos::faDirectory);
  // Lookup reports a missing entry as empty instead of throwing, also when a parent is missing or
  // is a file.
  EXPECT_FALSE(fs_->Lookup({"missing"}));
  EXPECT_FALSE(fs_->Lookup({"missing", "deeper"}));
  EXPECT_FALSE(fs_->Lookup({"file.txt", "below a file"}));
  // Errors as a DOS drive gives them.
  auto codeOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const dos::EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  };
  EXPECT_EQ(codeOf([&] { fs_->List({"missing"}); }), dos::dePathNotFound);
  // Listing a file is a path error, while opening a directory as a file, below, is access denied.
  EXPECT_EQ(codeOf([&] { fs_->List({"file.txt"}); }), dos::dePathNotFound);
  EXPECT_EQ(codeOf([&] { fs_->Open({"missing"}, dos::OpenMode::Read); }), dos::deFileNotFound);
  EXPECT_EQ(codeOf([&] { fs_->Open({"dir"}, dos::OpenMode::Read); }), dos::deAccessDenied);
  // Two names of one entry are one; two directories are two.
  ASSERT_TRUE(fs_->Identity({"dir"}));
  // The link is followed to its target. The check before this one matters, as two empty identities
  // would also compare equal.
  EXPECT_EQ(fs_->Identity({"dirlink"}), fs_->Identity({"dir"}));
  EXPECT_NE(fs_->Identity({"dir"}), fs_->Identity({"empty"}));
  EXPECT_NE(fs_->Identity({"file.txt"}), fs_->Identity({"dir", "inner.txt"}));
}

TEST_F(IsoDrive, ReadsFromAnyOffsetAndStopsAtTheEnd) {
  std::unique_ptr<dos::FileStream> f = fs_->Open({"dir", "inner.txt"}, dos::OpenMode::Read);
  EXPECT_EQ(f->Size(), 5);
  f->Seek(2);
  char buf[16];
  // From offset 2 of 5 only 3 bytes are left; a short count marks the end, and the next read gives
  // 0.
  EXPECT_EQ(f->Read(buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "ner");
  EXPECT_EQ(f->Read(buf, sizeof buf), 0u);
  // Seeking past the end is allowed; the read there gives 0 bytes and no error.
  f->Seek(100);
  EXPECT_EQ(f->Read(buf, sizeof buf), 0u);
}

TEST_F(IsoDrive, AnotherImageAtThePathIsAnotherDisc) {
  // Reads from the first disc before the swap, so anything the drive keeps from it would be there
  // to go stale.
  ASSERT_EQ(hvtest::ReadAll(*fs_, {"file.txt"}), "content");
  // Taken out: not ready, and saying so.
  std::filesystem::rename(image_, t_ / "away.iso");
  EXPECT_FALSE(fs_->Ready());
  try {
    fs_->List({});
    ADD_FAILURE() << "a drive without a disc was listed";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, dos::deNotReady);
  }
  // Another disc in: its entries, not the first one's.
  t_.WriteFile("src2/second.txt", "second disc");
  // Made at the same path, and fs_ is not opened anew: the drive itself has to notice the change.
  ASSERT_TRUE(hvtest::MakeIso(t_ / "src2", image_, {"-R", "-V", "DISC2"}));
  ASSERT_TRUE(fs_->Ready());
  EXPECT_EQ(fs_->VolumeLabel(), "DISC2");
  EXPECT_FALSE(fs_->Lookup({"file.txt"}));
  EXPECT_EQ(hvtest::ReadAll(*fs_, {"second.txt"}), "second disc");
  // Something that is no ISO 9660 volume: not ready, and the error says why.
  t_.WriteFile("disc.iso", std::string(64 * 1024, 'x'));
  // The 65536 bytes reach past the first descriptor at 32768, so the file is long enough and fails
  // for what it holds.
  EXPECT_FALSE(fs_->Ready());
  try {
    fs_->List({});
    ADD_FAILURE() << "a file that is no volume was listed";
  } catch (const dos::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("no ISO 9660 primary volume descriptor"), std::string::npos) << e.what();
  }
}

}  // namespace

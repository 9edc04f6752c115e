// The names, contents and dates a CD-ROM image drive shows, for each of the
// three name sets (Rock Ridge, Joliet, ISO 9660), against what xorriso and
// 7-Zip read in the same images.
#include <gtest/gtest.h>

#include "iso_fixture.h"
#include "platform/dos/attributes.h"

namespace {

using hvtest::DrivePath;

constexpr std::int64_t kPinnedTime = 1600000000;  // 2020-09-13 12:26:40 UTC

class IsoNames : public ::testing::Test {
 protected:
  IsoNames() {
    tree_ = hvtest::WriteNamingTree(t_, "src");
    t_.SetTime("src/readme.txt", kPinnedTime);
  }
  // A drive on an image of the tree made with the mkisofs options given.
  std::unique_ptr<dos::FileSystem> Drive(const std::string& name, const std::vector<std::string>& options) {
    image_ = t_ / name;
    EXPECT_TRUE(hvtest::MakeIso(t_ / "src", image_, options));
    return dos::MakeCdromImageFileSystem('E', image_);
  }
  std::set<std::string> Paths(dos::FileSystem& fs) {
    std::set<std::string> paths;
    hvtest::DrivePaths(fs, {}, "", paths);
    return paths;
  }
  hvtest::TempDir t_;
  hvtest::NamingTree tree_;
  std::string image_;
};

TEST_F(IsoNames, RockRidgeNamesAreThePosixNamesWithTheirBytes) {
  auto fs = Drive("rr.iso", {"-J", "-R", "-V", "Holmvale Disc"});
  const std::set<std::string> paths = Paths(*fs);
  EXPECT_EQ(paths, hvtest::XorrisoPaths(image_, false));
  for (const auto& [path, content] : tree_.files) {
    EXPECT_TRUE(paths.count(path)) << path;
    EXPECT_EQ(hvtest::ReadAll(*fs, DrivePath(path)), content) << path;
  }
  // "\" and ":" are escaped into one DOS name, and found by it.
  EXPECT_TRUE(fs->Lookup({"back|5Cslash|3Acolon"}));
  // POSIX names: case counts, and is kept.
  EXPECT_TRUE(fs->Rules().caseSensitive);
  EXPECT_FALSE(fs->Lookup({"README.TXT"}));
  const std::optional<dos::DirEntry> readme = fs->Lookup({"readme.txt"});
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->attr, dos::faReadOnly);
  EXPECT_EQ(readme->size, 8);
  EXPECT_EQ(readme->mtimeNs / 1000000000, kPinnedTime);
  EXPECT_EQ(readme->time, dos::PackDateTime(kPinnedTime));
  EXPECT_EQ(fs->VolumeLabel(), "Holmvale Disc");
}

TEST_F(IsoNames, RockRidgeLinksLeadInsideTheVolume) {
  auto fs = Drive("rr.iso", {"-R"});
  EXPECT_TRUE(fs->HoldsLinks());
  const std::optional<dos::DirEntry> link = fs->Lookup({tree_.link});
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->symlink);
  EXPECT_EQ(link->attr, dos::faReadOnly | dos::faDirectory);  // its target's
  EXPECT_EQ(fs->ReadLink({tree_.link}), tree_.linkTarget);
  // Browsing follows the link; a walk sees it as a link and stays out.
  ASSERT_EQ(fs->List({tree_.link}).size(), 1u);
  EXPECT_EQ(fs->List({tree_.link})[0].name, "b");
  EXPECT_EQ(hvtest::ReadAll(*fs, {tree_.link, "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "deep.txt"}),
            "deep down");
  for (const dos::WalkEntry& w : fs->ListForWalk({}).entries)
    if (w.name == tree_.link) EXPECT_TRUE(w.symlink);
}

TEST_F(IsoNames, JolietNamesWhenThereIsNoRockRidge) {
  auto fs = Drive("joliet.iso", {"--norock", "-J"});
  const std::set<std::string> paths = Paths(*fs);
  EXPECT_EQ(paths, hvtest::XorrisoPaths(image_, true));
  EXPECT_EQ(paths, hvtest::SevenZipPaths(image_));
  EXPECT_TRUE(paths.count("Mixed Case Name.Text"));
  EXPECT_TRUE(paths.count("sp ace%[x].txt"));
  EXPECT_TRUE(paths.count("deep/a/b/c/d/e/f/g/h/i/j/k/deep.txt"));
  // Windows' names: case kept, but ignored when names are compared.
  EXPECT_FALSE(fs->Rules().caseSensitive);
  EXPECT_EQ(hvtest::ReadAll(*fs, {"MIXED CASE NAME.TEXT"}), "mixed");
  EXPECT_EQ(hvtest::ReadAll(*fs, {"DATA.BIN"}), tree_.files["data.bin"]);
  EXPECT_FALSE(fs->HoldsLinks());
}

TEST_F(IsoNames, PlainIsoNamesWithoutVersionOrTrailingDot) {
  auto fs = Drive("plain.iso", {"--norock", "-V", "CDROM"});
  const std::set<std::string> paths = Paths(*fs);
  EXPECT_EQ(paths, hvtest::XorrisoPaths(image_, false));
  EXPECT_EQ(paths, hvtest::SevenZipPaths(image_));
  EXPECT_TRUE(paths.count("EMPTY"));  // stored "EMPTY.;1"
  EXPECT_TRUE(paths.count("README.TXT"));
  // DOS names: compared without regard to case, shown in lower case.
  const dos::NameRules rules = fs->Rules();
  EXPECT_FALSE(rules.caseSensitive);
  EXPECT_EQ(rules.Display("README.TXT"), "readme.txt");
  const std::optional<dos::DirEntry> readme = fs->Lookup({"readme.txt"});
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->name, "README.TXT");
  EXPECT_EQ(readme->mtimeNs / 1000000000, kPinnedTime);
  EXPECT_EQ(hvtest::ReadAll(*fs, {"data.bin"}), tree_.files["data.bin"]);
  EXPECT_EQ(fs->VolumeLabel(), "CDROM");
}

TEST_F(IsoNames, JolietIsFoundBehindABootRecord) {
  // A bootable disc: the El Torito boot record takes block 17, Joliet's
  // descriptor comes after it.
  t_.WriteFile("src/boot.img", std::string(2048, '\0'));
  auto fs = Drive("boot.iso", {"--norock", "-J", "-b", "boot.img", "-no-emul-boot", "-boot-load-size", "4"});
  const std::string bytes = hvtest::ReadFile(image_);
  ASSERT_EQ(bytes[17 * 2048], '\0');  // the boot record
  EXPECT_FALSE(fs->Rules().caseSensitive);
  EXPECT_TRUE(fs->Lookup({"Mixed Case Name.Text"}));
  EXPECT_EQ(Paths(*fs), hvtest::XorrisoPaths(image_, true));
}

}  // namespace

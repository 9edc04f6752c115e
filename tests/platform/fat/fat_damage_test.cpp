// Damaged images made on purpose: names that are no FAT names, directories
// that lead back into themselves, chains that run on into another file's.
// Each fails before it changes anything, and nothing outside the named
// entry is ever touched.
#include <filesystem>

#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/fat_fixture.h"
#include "platform/fat/host_copy.h"
#include "platform/fat/raw_entries.h"

namespace hvtest {
namespace {

// 1.44 MB layout: FATs at sectors 1 and 10, root at 19, cluster 2 at 33,
// clusters of one sector.
constexpr std::size_t kFat1 = 512, kFat2 = 10 * 512, kRoot = 19 * 512;
std::size_t ClusterAt(std::uint32_t cluster) { return (33 + cluster - 2) * 512; }

void SetFat12(std::string& image, std::uint32_t cluster, std::uint32_t value) {
  for (std::size_t fat : {kFat1, kFat2}) {
    const std::size_t at = fat + cluster + cluster / 2;
    std::uint32_t word = std::uint8_t(image[at]) | std::uint8_t(image[at + 1]) << 8;
    word = (cluster & 1) ? (word & 0x000F) | value << 4 : (word & 0xF000) | value;
    image[at] = char(word & 0xFF);
    image[at + 1] = char(word >> 8);
  }
}

class FatDamageTest : public FatVolumeTest {
 protected:
  // K.TXT in the root and SUB (cluster 2) holding IN.TXT (cluster 3),
  // then changed by `damage` and mounted afresh.
  void Build(const std::function<void(std::string&)>& damage) {
    Format(1440);
    Vol().MakeDir(P("SUB"));
    Put("SUB/IN.TXT", "in");
    Put("K.TXT", "keep me");
    std::string bytes = ReadFile(image_);
    damage(bytes);
    TempDir::WriteTo(image_, bytes);
    Mount(image_, 4);
  }
  // Every way into SUB fails with `problem` and the image stays as it is.
  void ExpectSubRefused(fat::Problem problem) {
    const std::string before = ReadFile(image_);
    EXPECT_EQ(CodeOf([&] { Vol().List(P("SUB")); }), fat::kGeneralFailure);
    EXPECT_EQ(ProblemOf([&] { Vol().List(P("SUB")); }), problem);
    EXPECT_EQ(CodeOf([&] { Vol().RemoveDir(P("SUB")); }), fat::kAccessDenied);  // not empty
    EXPECT_TRUE(ReadFile(image_) == before);
    EXPECT_EQ(Get("K.TXT"), "keep me");
    EXPECT_EQ(Get("SUB/IN.TXT"), "in");
  }
};

TEST_F(FatDamageTest, EntriesWhoseNameIsNoFatNameAreDamagedNeverPathComponents) {
  const std::vector<std::pair<const char*, std::string>> names{
      {"climbs with backslashes", std::string("\\..\\..\\K") + "TXT"},
      {"slash", "A/B     TXT"},
      {"colon", "K:      TXT"},
      {"newline", "A\nB     TXT"},
      {"leading blank", " K      TXT"},
      {"wildcard", "K*      TXT"},
      {"dot that is no dot entry", "..K     TXT"},
  };
  for (const auto& [what, name] : names) {
    SCOPED_TRACE(what);
    Build([&](std::string& b) { PutEntry(b, ClusterAt(2) + 3 * 32, name, fat::kAttrArchive, 3, 2); });
    ExpectSubRefused(fat::Problem::kDamagedName);
    // The damaged entry is not found under any name it might be taken for.
    EXPECT_FALSE(Vol().Lookup(P("SUB/K.TXT")));
  }
}

TEST_F(FatDamageTest, DirectoryLoopsFailBeforeAnythingChanges) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* refusedPath;
  };
  const std::vector<Case> cases{
      {"a subdirectory that is its own parent",
       [](std::string& b) { PutEntry(b, ClusterAt(2) + 3 * 32, "LOOP       ", fat::kAttrDirectory, 2); },
       "SUB/LOOP/IN.TXT"},
      {"a subdirectory that is the root",
       [](std::string& b) { PutEntry(b, ClusterAt(2) + 3 * 32, "LOOP       ", fat::kAttrDirectory, 0); },
       "SUB/LOOP/K.TXT"},
      {"a chain that runs into its parent's",
       [](std::string& b) {
         PutEntry(b, ClusterAt(2) + 3 * 32, "LOOP       ", fat::kAttrDirectory, 4);
         SetFat12(b, 4, 2);  // cluster 4 (free) links on into SUB's cluster 2
       },
       "SUB/LOOP/IN.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.damage);
    ExpectSubRefused(fat::Problem::kDirectoryLoop);
    const std::string before = ReadFile(image_);
    EXPECT_EQ(CodeOf([&] { Vol().Remove(P(c.refusedPath)); }), fat::kGeneralFailure);
    EXPECT_EQ(CodeOf([&] { Put("SUB/LOOP/NEW.TXT", "x"); }), fat::kGeneralFailure);
    EXPECT_EQ(CodeOf([&] { Vol().List(P("SUB/LOOP/LOOP/LOOP")); }), fat::kGeneralFailure);
    EXPECT_TRUE(ReadFile(image_) == before);
  }
}

TEST_F(FatDamageTest, DamageIsNamedThroughTheFloppyDrive) {
  Build([](std::string& b) {
    PutEntry(b, ClusterAt(2) + 3 * 32, std::string("\\..\\..\\K") + "TXT", fat::kAttrArchive, 0);
    PutEntry(b, kRoot + 2 * 32, "LOOP       ", fat::kAttrDirectory, 0);
  });
  volume_.reset();
  dos::DriveTable table;
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, image_, false});
  dos::ScopedDosSystem system(std::move(table));
  dos::FileSystem& fs = dos::System().Drives().Find(0)->Fs();
  const auto messageOf = [&](const dos::RelPath& dir) -> std::string {
    try {
      fs.List(dir);
    } catch (const dos::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, dos::deGeneralFailure);
      return e.what();
    }
    return "listed";
  };
  EXPECT_NE(messageOf({"SUB"}).find("A:\\SUB\\%5C..%5C..%5CK.TXT"), std::string::npos) << messageOf({"SUB"});
  EXPECT_NE(messageOf({}).find("A:\\LOOP leads back"), std::string::npos) << messageOf({});
}

TEST_F(FatDamageTest, ChainThatRunsIntoAnotherFileFreesOnlyWhatItsSizeAccountsFor) {
  struct Case {
    const char* what;
    std::function<void()> op;
  };
  const std::vector<Case> cases{
      {"delete", [this] { Vol().Remove(P("A.BIN")); }},
      {"replace", [this] { Put("A.BIN", "short"); }},
      {"truncate", [this] {
         auto f = Vol().Open(P("A.BIN"), fat::OpenMode::Write);
         f->Seek(300);
         f->Truncate();
       }},
      {"append", [this] {
         auto f = Vol().Open(P("A.BIN"), fat::OpenMode::Write);
         f->Seek(1000);
         f->Write(std::string(2000, 'a').data(), 2000);
       }},
  };
  const std::string b(1000, 'b');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Format(1440);
    Put("A.BIN", std::string(1000, 'a'));  // clusters 2, 3
    Put("B.BIN", b);                       // clusters 4, 5
    std::string bytes = ReadFile(image_);
    SetFat12(bytes, 3, 4);  // A's chain runs on into B's
    TempDir::WriteTo(image_, bytes);
    Mount(image_, 4);
    c.op();
    Put("NEW.BIN", std::string(3000, 'n'));  // takes whatever is free
    EXPECT_EQ(Get("B.BIN"), b);
    std::string read;
    ASSERT_TRUE(MtoolsRead(image_, "/B.BIN", read));
    EXPECT_EQ(read, b);
    EXPECT_EQ(Get("NEW.BIN"), std::string(3000, 'n'));
  }
}

TEST_F(FatDamageTest, PutReplacesAFileOnlyWhenTheNewDataFits) {
  Format(360);
  Put("OLD.TXT", std::string(5000, 'o'));
  const fat::Space s = Vol().FreeSpace();
  const std::uint32_t cb = s.sectorsPerCluster * 512;
  Put("FILL.BIN", std::string((s.freeClusters - 3) * cb, 'f'));  // 3 clusters stay free
  const std::string before = ReadFile(image_);
  // Old file 5 clusters + 3 free: 8 clusters fit, 9 do not.
  EXPECT_EQ(CodeOf([&] { fat::PutFile(Vol(), P("OLD.TXT"), std::string(8 * cb + 1, 'n')); }), fat::kDiskFull);
  EXPECT_TRUE(ReadFile(image_) == before);
  EXPECT_EQ(CodeOf([&] { fat::PutFile(Vol(), P("NEW.TXT"), std::string(4 * cb, 'n')); }), fat::kDiskFull);
  EXPECT_FALSE(Vol().Lookup(P("NEW.TXT")));  // a new file that did not fit is gone again
  fat::PutFile(Vol(), P("OLD.TXT"), std::string(8 * cb, 'n'));
  EXPECT_EQ(Get("OLD.TXT"), std::string(8 * cb, 'n'));
  ExpectClean();
}

TEST_F(FatDamageTest, FailedGetLeavesNoHostFile) {
  Format(1440);
  Put("GOOD.TXT", "good");
  Put("BAD.BIN", std::string(3000, 'x'));  // clusters 3..8
  std::string bytes = ReadFile(image_);
  SetFat12(bytes, 4, 0);  // the chain runs into a free cluster
  TempDir::WriteTo(image_, bytes);
  Mount(image_, 4);
  const std::string out = dir_ / "out.bin", kept = dir_ / "kept.bin";
  TempDir::WriteTo(kept, "host file");
  EXPECT_EQ(CodeOf([&] { fat::GetFile(Vol(), P("BAD.BIN"), out); }), fat::kGeneralFailure);
  EXPECT_EQ(CodeOf([&] { fat::GetFile(Vol(), P("NONE.BIN"), out); }), fat::kFileNotFound);
  EXPECT_EQ(CodeOf([&] { fat::GetFile(Vol(), P("BAD.BIN"), kept); }), fat::kGeneralFailure);
  EXPECT_EQ(ReadFile(kept), "host file");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"disk1440.img", "kept.bin"}));
  fat::GetFile(Vol(), P("GOOD.TXT"), out);
  EXPECT_EQ(ReadFile(out), "good");
}

// A get onto an existing host file replaces it whole (no tail of the
// longer old file stays), and a file named as a scratch file might be
// ("out.bin.new") is the user's: it stays.
TEST_F(FatDamageTest, GetReplacesAnExistingHostFileWhole) {
  Format(1440);
  Put("GOOD.TXT", "good");
  const std::string out = dir_ / "out.bin";
  TempDir::WriteTo(out, std::string(5000, 'o'));
  TempDir::WriteTo(out + ".new", "the user's");
  fat::GetFile(Vol(), P("GOOD.TXT"), out);
  EXPECT_EQ(ReadFile(out), "good");
  EXPECT_EQ(ReadFile(out + ".new"), "the user's");
  EXPECT_EQ(SortedNames(dir_.Path()), (std::vector<std::string>{"disk1440.img", "out.bin", "out.bin.new"}));
}

}  // namespace
}  // namespace hvtest

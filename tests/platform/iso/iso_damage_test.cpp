// Damaged CD-ROM images: cut short, without a descriptor, with extents
// beyond the end, directories that lead back into themselves (by a record's
// extent or a Rock Ridge relocation), names that are no names. Each is
// refused, or read as far as it is sound, with a message that says what is
// wrong; never a crash, a hang, or a short read taken for a whole file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "iso_fixture.h"
#include "platform/iso/iso_error.h"
#include "platform/iso/iso_volume.h"

namespace {

constexpr std::size_t kBlock = 2048;

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Writes v into an ISO both-byte-order field (little-endian, then big-endian).
void PutBoth32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = char(v >> (8 * i));
    b[at + 7 - i] = char(v >> (8 * i));
  }
}

// The byte offset of the directory record whose ISO 9660 identifier is id
// in the directory whose extent begins at block `dir`, read from the raw
// bytes (ECMA-119 9.1), independent of the reader under test.
std::size_t RecordOffset(const std::string& img, std::uint32_t dir, const std::string& id) {
  const std::size_t begin = std::size_t(dir) * kBlock;
  const std::size_t size = Le32(img, begin + 10);
  for (std::size_t at = begin; at < begin + size;) {
    const std::size_t len = std::uint8_t(img[at]);
    if (len == 0) {
      at = (at / kBlock + 1) * kBlock;
      continue;
    }
    if (img.compare(at + 33, std::uint8_t(img[at + 32]), id) == 0 && std::uint8_t(img[at + 32]) == id.size()) return at;
    at += len;
  }
  ADD_FAILURE() << id << " not found";
  return 0;
}

std::uint32_t RootBlock(const std::string& img) { return Le32(img, 16 * kBlock + 156 + 2); }
std::uint32_t ExtentOf(const std::string& img, std::size_t record) { return Le32(img, record + 2); }

// Walks a drive whole, reading every file: the messages of what failed, in
// order. Bounded in depth, so a loop the drive missed still ends.
void WalkAll(dos::FileSystem& fs, const dos::RelPath& dir, std::vector<std::string>& errors, int depth = 32) {
  ASSERT_GT(depth, 0) << "the walk went on past any sound depth";
  std::vector<dos::DirEntry> entries;
  try {
    entries = fs.List(dir);
  } catch (const dos::EInOutError& e) {
    errors.push_back(e.what());
    return;
  }
  for (const dos::DirEntry& e : entries) {
    dos::RelPath p = dir;
    p.push_back(e.name);
    if (e.symlink) continue;
    if (e.attr & 0x10) {
      WalkAll(fs, p, errors, depth - 1);
      continue;
    }
    try {
      const std::string content = hvtest::ReadAll(fs, p);
      EXPECT_EQ(std::int64_t(content.size()), e.size) << "a short read passed for a whole file";
    } catch (const dos::EInOutError& err) {
      errors.push_back(err.what());
    }
  }
}

bool AnyHolds(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

class IsoDamage : public ::testing::Test {
 protected:
  IsoDamage() {
    t_.WriteFile("src/a.txt", "first file");
    t_.WriteFile("src/sub/inner.txt", std::string(5000, 'i'));
    t_.WriteFile("src/sub/deeper/last.txt", "last");
    EXPECT_TRUE(hvtest::MakeIso(t_ / "src", image_, {"-R"}));
    good_ = hvtest::ReadFile(image_);
    sub_ = RecordOffset(good_, RootBlock(good_), "SUB");
    deeper_ = RecordOffset(good_, ExtentOf(good_, sub_), "DEEPER");
  }
  // The errors of a whole walk over the image with bytes as given.
  std::vector<std::string> ErrorsOf(const std::string& bytes) {
    std::ofstream(image_, std::ios::binary | std::ios::trunc) << bytes;
    auto fs = dos::MakeCdromImageFileSystem('E', image_);
    std::vector<std::string> errors;
    WalkAll(*fs, {}, errors);
    return errors;
  }
  hvtest::TempDir t_;
  std::string image_ = t_ / "damaged.iso";
  std::string good_;
  std::size_t sub_ = 0, deeper_ = 0;
};

TEST_F(IsoDamage, ImagesCutShortAreReadAsFarAsTheyGo) {
  ASSERT_TRUE(ErrorsOf(good_).empty());
  const std::size_t aData = std::size_t(ExtentOf(good_, RecordOffset(good_, RootBlock(good_), "A.TXT;1"))) * kBlock;
  const std::size_t innerData =
      std::size_t(ExtentOf(good_, RecordOffset(good_, ExtentOf(good_, sub_), "INNER.TXT;1"))) * kBlock;
  const struct {
    std::size_t cut;
    const char* says;
  } cases[] = {
      {0, "too short to hold an ISO 9660 volume"},
      {16 * kBlock + 100, "too short to hold an ISO 9660 volume"},
      {std::size_t(RootBlock(good_)) * kBlock + 100, "the root directory lies beyond the end of the image"},
      {std::size_t(ExtentOf(good_, sub_)) * kBlock + 10, "the directory \\sub lies beyond the end"},
      {aData + 3, "\\a.txt lies beyond the end of the image"},
      {innerData + 3000, "\\sub\\inner.txt lies beyond the end of the image"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> errors = ErrorsOf(good_.substr(0, std::min(c.cut, good_.size())));
    EXPECT_TRUE(AnyHolds(errors, c.says)) << "cut at " << c.cut << ": " << (errors.empty() ? "no error" : errors[0]);
    if (c.cut > 16 * kBlock + 100) {
      EXPECT_TRUE(AnyHolds(errors, "the image is cut short")) << c.cut;
    }
  }
}

TEST_F(IsoDamage, StructuresThatAreNoneAreRefusedWithWhatIsWrong) {
  const std::size_t pvdRoot = 16 * kBlock + 156;
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* says;
  } cases[] = {
      {"no descriptor", [](std::string& b) { std::memset(b.data() + 16 * kBlock, 0, kBlock); },
       "no ISO 9660 primary volume descriptor"},
      {"root beyond the end", [&](std::string& b) { PutBoth32(b, pvdRoot + 2, 0x7FFFFFF0); },
       "the root directory lies beyond the end"},
      {"directory of 4 GiB", [&](std::string& b) { PutBoth32(b, sub_ + 10, 0xFFFFF000); },
       "claims 4294963200 bytes of records"},
      {"record shorter than its name", [&](std::string& b) { b[deeper_] = char(20); },
       "the directory \\sub: a directory record is shorter than its own contents"},
      {"a directory that holds itself", [&](std::string& b) { PutBoth32(b, deeper_ + 2, ExtentOf(b, sub_)); },
       "the directory \\sub\\deeper leads back into a directory that holds it"},
      {"a directory that holds the root", [&](std::string& b) { PutBoth32(b, sub_ + 2, RootBlock(b)); },
       "the directory \\sub leads back into a directory that holds it"},
  };
  for (const auto& c : cases) {
    std::string bytes = good_;
    c.damage(bytes);
    const std::vector<std::string> errors = ErrorsOf(bytes);
    EXPECT_TRUE(AnyHolds(errors, c.says)) << c.what << ": " << (errors.empty() ? "no error" : errors[0]);
    EXPECT_TRUE(AnyHolds(errors, "is damaged") || AnyHolds(errors, "beyond the end")) << c.what;
  }
}

TEST_F(IsoDamage, ARelocationThatLeadsBackIsALoop) {
  // A Rock Ridge tree deeper than eight levels, relocated: the deep
  // directory stands where it was, the relocation directory is hidden.
  std::string deep = "src/d1/d2/d3/d4/d5/d6/d7/d8/d9";
  t_.WriteFile(deep + "/end.txt", "end");
  const std::string image = t_ / "moved.iso";
  ASSERT_EQ(hvtest::RunProgram({"xorriso", "-outdev", image, "-compliance", "deep_paths_off", "-rr_reloc_dir",
                                "RR_MOVED", "-map", t_ / "src", "/"})
                .exitCode,
            0);
  auto fs = dos::MakeCdromImageFileSystem('E', image);
  EXPECT_EQ(hvtest::ReadAll(*fs, hvtest::DrivePath(deep.substr(4) + "/end.txt")), "end");
  std::set<std::string> paths;
  hvtest::DrivePaths(*fs, {}, "", paths);
  EXPECT_EQ(paths, hvtest::XorrisoPaths(image, false));
  EXPECT_FALSE(paths.count("RR_MOVED"));
  // Now the moved directory's CL entry points at the root.
  std::string bytes = hvtest::ReadFile(image);
  std::uint32_t dir = RootBlock(bytes);
  for (const char* id : {"D1", "D2", "D3", "D4", "D5", "D6", "D7"}) dir = ExtentOf(bytes, RecordOffset(bytes, dir, id));
  const std::size_t placeholder = RecordOffset(bytes, dir, "D8");
  const std::size_t cl = bytes.find("CL", placeholder + 33);
  ASSERT_LT(cl, placeholder + std::uint8_t(bytes[placeholder]));
  PutBoth32(bytes, cl + 4, RootBlock(bytes));
  std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes;
  fs = dos::MakeCdromImageFileSystem('E', image);
  std::vector<std::string> errors;
  WalkAll(*fs, {}, errors);
  EXPECT_TRUE(AnyHolds(errors, "\\d1\\d2\\d3\\d4\\d5\\d6\\d7\\d8 leads back into a directory that holds it"))
      << (errors.empty() ? "no error" : errors[0]);
}

TEST_F(IsoDamage, RockRidgeNamesThatAreNoNamesGiveWayToTheIsoName) {
  for (const char bad : {'/', '\0'}) {
    std::string bytes = good_;
    const std::size_t record = RecordOffset(bytes, RootBlock(bytes), "A.TXT;1");
    const std::size_t nm = bytes.find("NM", record + 33);
    ASSERT_LT(nm, record + std::uint8_t(bytes[record]));
    ASSERT_EQ(bytes.compare(nm + 5, 5, "a.txt"), 0);
    bytes[nm + 6] = bad;  // "a/txt", "a\0txt"
    std::ofstream(image_, std::ios::binary | std::ios::trunc) << bytes;
    iso::Volume volume(image_);
    std::vector<std::string> names;
    for (const iso::Node& n : volume.Children(volume.Root(), "")->entries) names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "sub"}));
    ASSERT_EQ(volume.Problems().size(), 1u);
    EXPECT_NE(volume.Problems()[0].find("its Rock Ridge name holds \"/\" or NUL"), std::string::npos);
    auto fs = dos::MakeCdromImageFileSystem('E', image_);
    EXPECT_EQ(hvtest::ReadAll(*fs, {"A.TXT"}), "first file");
  }
}

// A file of several sections (9.1.6: each record but the last has the
// multi-extent bit) reads as one; a chain whose last section is missing
// is listed but not read as if it were whole.
TEST(IsoSections, AFileOfSeveralExtentsReadsAsOne) {
  hvtest::TempDir t;
  t.WriteFile("src/A.TXT", std::string(3000, 'a'));
  t.WriteFile("src/B.TXT", "then b");
  t.WriteFile("src/C.TXT", "c");
  const std::string image = t / "sections.iso";
  ASSERT_TRUE(hvtest::MakeIso(t / "src", image, {"--norock"}));
  std::string bytes = hvtest::ReadFile(image);
  const std::size_t a = RecordOffset(bytes, RootBlock(bytes), "A.TXT;1");
  const std::size_t b = RecordOffset(bytes, RootBlock(bytes), "B.TXT;1");
  ASSERT_GT(b, a);
  bytes[a + 25] = char(std::uint8_t(bytes[a + 25]) | 0x80);  // file flags: more sections follow
  bytes[b + 33] = 'A';                                         // the next record: the same file
  std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes;
  auto fs = dos::MakeCdromImageFileSystem('E', image);
  std::set<std::string> paths;
  hvtest::DrivePaths(*fs, {}, "", paths);
  EXPECT_EQ(paths, (std::set<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_EQ(fs->Lookup({"A.TXT"})->size, 3006);
  EXPECT_EQ(hvtest::ReadAll(*fs, {"A.TXT"}), std::string(3000, 'a') + "then b");
  std::unique_ptr<dos::FileStream> f = fs->Open({"A.TXT"}, dos::OpenMode::Read);
  f->Seek(2998);
  char buf[4];
  ASSERT_EQ(f->Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "aath");
  // B's record back to its own name: A's chain now ends without its last section.
  bytes[b + 33] = 'B';
  std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes;
  fs = dos::MakeCdromImageFileSystem('E', image);
  try {
    hvtest::ReadAll(*fs, {"A.TXT"});
    ADD_FAILURE() << "a file without its last section was read";
  } catch (const dos::EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("\\A.TXT has a section missing"), std::string::npos) << e.what();
  }
  EXPECT_EQ(hvtest::ReadAll(*fs, {"B.TXT"}), "then b");
}

}  // namespace

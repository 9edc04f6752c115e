// The case of names that fit 8.3: a base and an extension each in one case
// are kept by Windows NT's case flags on a bare 8.3 entry, a part of mixed
// case by a long name, exactly as mtools and Linux vfat store them; the
// flags other systems write are read back; a label keeps its bytes.
#include <algorithm>
#include <filesystem>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/raw_entries.h"

namespace hvtest {
namespace {

constexpr std::size_t kRoot = 19 * 512;  // 1.44 MB layout
constexpr std::size_t kSlot = 32;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The root's slots as far as the name goes: for a short entry its 11 name
// bytes, attributes and case flags; a long-name entry whole.
std::vector<std::string> RootNameBytes(const std::string& image) {
  std::vector<std::string> slots;
  for (std::size_t at = kRoot; image[at] != 0; at += kSlot)
    slots.push_back(image.substr(at, image[at + 11] == 0x0F ? kSlot : 13));
  return slots;
}

struct NameCase {
  const char* typed;
  const char* stored;  // the 8.3 entry's name bytes
  int flags;           // its byte 12
  bool longName;
};

const std::vector<NameCase> kNames{
    {"notes.txt", "NOTES   TXT", 0x18, false},
    {"DATA.BIN", "DATA    BIN", 0x00, false},
    {"Mixed.txt", "MIXED   TXT", 0x00, true},
    {"read.TXT", "READ    TXT", 0x08, false},
    {"LOUD.txt", "LOUD    TXT", 0x10, false},
    {"gone", "GONE       ", 0x08, false},
    {"a.b", "A       B  ", 0x18, false},
    {"abcdefgh.ijk", "ABCDEFGHIJK", 0x18, false},  // both parts at their longest
    {"12345678.txt", "12345678TXT", 0x10, false},  // a base without letters has no case
    {"x_1~2.C", "X_1~2   C  ", 0x08, false},
    {"note.Txt", "NOTE    TXT", 0x00, true},  // the extension mixes cases
    {"abcdefghi.txt", "ABCDEF~1TXT", 0x00, true},  // a base one past 8
    {"abc.defg", "ABC~1   DEF", 0x00, true},      // an extension one past 3
};

class FatShortNameCaseTest : public FatVolumeTest {
 protected:
  // The root's 8.3 entry whose name bytes are `stored`.
  std::string EntryOf(const std::string& stored) {
    const std::string image = ReadFile(image_);
    for (std::size_t at = kRoot; image[at] != 0; at += kSlot)
      if (image.compare(at, 11, stored) == 0) return image.substr(at, kSlot);
    return {};
  }
  // Whether a long-name entry in use lies just before it.
  bool HasLongNameBefore(const std::string& stored) {
    const std::string image = ReadFile(image_);
    for (std::size_t at = kRoot + kSlot; image[at] != 0; at += kSlot)
      if (image.compare(at, 11, stored) == 0)
        return image[at - kSlot + 11] == 0x0F && std::uint8_t(image[at - kSlot]) != fat::kEntryDeleted;
    return false;
  }
};

TEST_F(FatShortNameCaseTest, NamesKeepTheirCaseAsMtoolsStoresIt) {
  Format(1440);
  const std::string theirs = dir_ / "mtools.img";
  ASSERT_TRUE(MakeImage(theirs, 1440));
  const std::string host = dir_.WriteFile("content", "c");
  std::vector<std::string> tree;
  for (const NameCase& c : kNames) {
    Put(c.typed, "c");
    ASSERT_EQ(RunTool({"mcopy", "-i", theirs, host, std::string("::/") + c.typed}), 0) << c.typed;
    tree.push_back(std::string("/") + c.typed);
  }
  Vol().MakeDir(P("docs"));
  ASSERT_EQ(RunTool({"mmd", "-i", theirs, "::/docs"}), 0);
  tree.push_back("/docs/");
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.typed);
    const std::string entry = EntryOf(c.stored);
    ASSERT_EQ(entry.size(), kSlot);
    EXPECT_EQ(std::uint8_t(entry[12]), c.flags);
    EXPECT_EQ(HasLongNameBefore(c.stored), c.longName);
    const std::optional<fat::Entry> e = Vol().Lookup(P(c.typed));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, c.typed);
  }
  // Slot for slot the names mtools writes for the same names.
  EXPECT_EQ(RootNameBytes(ReadFile(image_)), RootNameBytes(ReadFile(theirs)));
  EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted(tree));
  std::vector<std::string> listed;
  for (const fat::Entry& e : Vol().List({})) listed.push_back("/" + e.name + ((e.attr & fat::kAttrDirectory) ? "/" : ""));
  EXPECT_EQ(Sorted(listed), Sorted(tree));
  // mcopy back to the host gives the names as typed.
  const std::string back = dir_ / "back";
  std::filesystem::create_directory(back);
  ASSERT_EQ(RunTool({"mcopy", "-s", "-n", "-i", image_, "::/notes.txt", "::/gone", "::/docs", back}), 0);
  std::vector<std::string> copied;
  for (const auto& p : std::filesystem::directory_iterator(back)) copied.push_back(p.path().filename());
  EXPECT_EQ(Sorted(copied), Sorted({"notes.txt", "gone", "docs"}));
  ExpectClean();
}

TEST_F(FatShortNameCaseTest, TheCaseFlagsOfOtherSystemsAreReadAndLookupsIgnoreCase) {
  image_ = dir_ / "theirs.img";
  ASSERT_TRUE(MakeImage(image_, 1440));
  const std::string host = dir_.WriteFile("content", "theirs");
  for (const char* name : {"notes.txt", "gone", "read.TXT", "README.TXT"})
    ASSERT_EQ(RunTool({"mcopy", "-i", image_, host, std::string("::/") + name}), 0) << name;
  ASSERT_EQ(RunTool({"mmd", "-i", image_, "::/docs"}), 0);
  Mount(image_, 4);
  std::vector<std::string> listed;
  for (const fat::Entry& e : Vol().List({})) listed.push_back(e.name);
  EXPECT_EQ(Sorted(listed), Sorted({"notes.txt", "gone", "read.TXT", "README.TXT", "docs"}));
  for (const char* name : {"notes.txt", "NOTES.TXT", "Notes.Txt", "GONE", "read.txt", "readme.txt", "Docs"})
    EXPECT_TRUE(Vol().Lookup(P(name))) << name;
  EXPECT_EQ(Get("NOTES.TXT"), "theirs");
  EXPECT_EQ(Vol().Lookup(P("NOTES.TXT"))->name, "notes.txt");
  // A file written into their directory lands under its name as typed.
  Put("Docs/inner.c", "ours");
  std::string read;
  ASSERT_TRUE(MtoolsRead(image_, "/docs/inner.c", read));
  EXPECT_EQ(read, "ours");
  EXPECT_EQ(Sorted(MtoolsTree(image_)),
            Sorted({"/notes.txt", "/gone", "/read.TXT", "/README.TXT", "/docs/", "/docs/inner.c"}));
  ExpectClean();
}

TEST_F(FatShortNameCaseTest, RenamesThatChangeOnlyTheCaseRewriteTheName) {
  struct Step {
    const char* from;
    const char* to;
    const char* shown;   // the name it is listed under
    const char* tree;    // where mtools finds it
    const char* stored;  // its 8.3 entry in the root (nullptr: moved to SUB)
    int flags;
    bool longName;
  };
  const std::vector<Step> steps{
      {"gone", "GONE", "GONE", "/GONE", "GONE       ", 0x00, false},
      {"GONE", "gone", "gone", "/gone", "GONE       ", 0x08, false},
      {"gone", "Gone.TXT", "Gone.TXT", "/Gone.TXT", "GONE    TXT", 0x00, true},
      {"GONE.TXT", "gone.txt", "gone.txt", "/gone.txt", "GONE    TXT", 0x18, false},  // its long-name entry freed
      {"gone.txt", "sub/Gone.txt", "Gone.txt", "/SUB/Gone.txt", nullptr, 0, false},
      {"sub/gone.txt", "gone.TXT", "gone.TXT", "/gone.TXT", "GONE    TXT", 0x08, false},
  };
  Format(1440);
  Vol().MakeDir(P("SUB"));
  Put("gone", "kept");
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.from) + " -> " + s.to);
    Vol().Rename(P(s.from), P(s.to));
    const std::optional<fat::Entry> e = Vol().Lookup(P(s.to));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, s.shown);
    EXPECT_EQ(Get(s.to), "kept");
    EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted({"/SUB/", s.tree}));
    if (s.stored) {
      const std::string entry = EntryOf(s.stored);
      ASSERT_EQ(entry.size(), kSlot);
      EXPECT_EQ(std::uint8_t(entry[12]), s.flags);
      EXPECT_EQ(HasLongNameBefore(s.stored), s.longName);
    }
    ExpectClean();
  }
  // Only SUB's entry and gone.TXT's are in use: no stray long-name entries.
  int live = 0;
  const std::string image = ReadFile(image_);
  for (std::size_t at = kRoot; image[at] != 0; at += kSlot) live += std::uint8_t(image[at]) != fat::kEntryDeleted;
  EXPECT_EQ(live, 2);
}

TEST_F(FatShortNameCaseTest, ALabelKeepsItsBytesWhateverItsFlagsByte) {
  Format(1440);
  Vol().CreateLabel("Lower Case");
  Put("a.txt", "a");
  std::string image = ReadFile(image_);
  ASSERT_EQ(image.compare(kRoot, 11, "Lower Case "), 0);
  EXPECT_EQ(image[kRoot + 12], 0);
  std::string out;
  ASSERT_EQ(RunTool({"mlabel", "-i", image_, "-s", "::"}, &out), 0);
  EXPECT_NE(out.find("Lower Case"), std::string::npos) << out;
  // Flags on a label entry, as no system writes them, change nothing shown.
  image[kRoot + 12] = 0x18;
  TempDir::WriteTo(image_, image);
  const auto labelEntryName = [&] {
    for (const fat::Entry& e : Vol().List({}))
      if (e.attr & fat::kAttrVolumeLabel) return e.name;
    return std::string("(none)");
  };
  const std::string listed = labelEntryName();
  EXPECT_NE(listed.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << listed;
  Mount(image_, 4);
  EXPECT_EQ(Vol().Label(), "Lower Case");
  EXPECT_EQ(labelEntryName(), listed);
  EXPECT_EQ(Vol().Lookup(P("a.txt"))->name, "a.txt");
}

}  // namespace
}  // namespace hvtest

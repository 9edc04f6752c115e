// VFAT long names on the volume: which names get them, their aliases, and
// that other tools (fsck.fat, mtools) see the same names after every change.
#include <algorithm>

#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/fat_fixture.h"

namespace hvtest {
namespace {

using fat::OpenMode;

constexpr std::size_t kRoot = 19 * 512;  // 1.44 MB layout

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The 32-byte root entries in use (long-name entries included).
int LiveRootEntries(const std::string& image, const fat::VolumeLayout& l) {
  int live = 0;
  const std::size_t root = std::size_t(l.rootStart) * 512;
  for (std::size_t at = root; at < root + l.rootEntries * 32; at += 32)
    live += image[at] != 0 && std::uint8_t(image[at]) != fat::kEntryDeleted;
  return live;
}

TEST_F(FatVolumeTest, NamesThatAreNot83GetLongNamesAndUniqueAliases) {
  Format(1440);
  struct Case {
    std::string typed, shown, alias;
  };
  const std::string forty(40, 'w');
  const std::vector<Case> cases{
      {"readme.txt", "readme.txt", "README.TXT"},  // plain 8.3: no long name, its case in the entry's flags
      {"DATA.BIN", "DATA.BIN", "DATA.BIN"},
      {"Notes.txt", "Notes.txt", "NOTES.TXT"},  // mixed case is kept, its alias needs no tail
      {"report_2023.txt", "report_2023.txt", "REPORT~1.TXT"},
      {"report_2024.txt", "report_2024.txt", "REPORT~2.TXT"},
      {"budget 100% [draft].txt", "budget 100% [draft].txt", "BUDGET~1.TXT"},
      {"a.b.c", "a.b.c", "AB~1.C"},
      {".bashrc", ".bashrc", "BASHRC~1"},
      {"x+y;z=w.tar.gz", "x+y;z=w.tar.gz", "X_Y_Z_~1.GZ"},
      {"\xC3\xA9t\xC3\xA9 r\xC3\xA9sum\xC3\xA9.doc", "\xC3\xA9t\xC3\xA9 r\xC3\xA9sum\xC3\xA9.doc", "_T_R_S~1.DOC"},
      {forty + ".text", forty + ".text", "WWWWWW~1.TEX"},
  };
  for (const Case& c : cases) Put(c.typed, c.typed);
  for (const Case& c : cases) {
    const std::optional<fat::Entry> e = Vol().Lookup(P(c.typed));
    ASSERT_TRUE(e) << c.typed;
    EXPECT_EQ(e->name, c.shown);
    EXPECT_EQ(e->shortName, c.alias) << c.typed;
    EXPECT_EQ(Get(c.alias), c.typed) << "by its alias";
  }
  // Every name of an entry leads to the same place.
  EXPECT_EQ(Vol().Lookup(P("REPORT~1.TXT"))->location, Vol().Lookup(P("Report_2023.TXT"))->location);
  EXPECT_NE(Vol().Lookup(P("REPORT~2.TXT"))->location, Vol().Lookup(P("report_2023.txt"))->location);
  // Names compare without regard to case: these name entries already there.
  EXPECT_EQ(Vol().Lookup(P("NOTES.TXT"))->name, "Notes.txt");
  EXPECT_EQ(Vol().Lookup(P("BUDGET 100% [DRAFT].TXT"))->name, "budget 100% [draft].txt");
  Put("notes.txt", "replaced");  // the same entry, keeping its name
  EXPECT_EQ(Vol().List({}).size(), cases.size());
  EXPECT_EQ(Get("Notes.txt"), "replaced");
  ExpectClean();
  // mtools shows the long names and reads the files under them.
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back("/" + c.shown);
  EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted(expected));
  std::string read;
  ASSERT_TRUE(MtoolsRead(image_, "/report_2024.txt", read));
  EXPECT_EQ(read, "report_2024.txt");
  ASSERT_TRUE(MtoolsRead(image_, "/" + forty + ".text", read));
  EXPECT_EQ(read, forty + ".text");
}

TEST_F(FatVolumeTest, AliasesAreTheOnesMtoolsMakes) {
  Format(1440);
  const std::string theirs = dir_ / "mtools.img";
  ASSERT_TRUE(MakeImage(theirs, 1440));
  const std::string host = dir_.WriteFile("content", "c");
  // A base cut to 8, an extension cut to 3, only the case changed, other
  // dots, blanks, a base that is too long without an extension.
  const std::vector<std::string> names{"abcdefghi.txt",   "a.text",         "Notes.txt",  "report_2023.txt",
                                       "abc.de.fgh.ij",   "my file.html",   "ABCDEFGHIJ", "abcdefghi.txt.bak",
                                       "Budget (v2).xlsx", "abcdefghij.txt"};
  for (const std::string& name : names) {
    Put(name, "c");
    ASSERT_EQ(RunTool({"mcopy", "-i", theirs, host, "::/" + name}), 0) << name;
  }
  for (const std::string& name : names) {
    std::string alias;
    ASSERT_EQ(RunTool({"mshortname", "-i", theirs, "::/" + name}, &alias), 0);
    EXPECT_EQ("::/" + Vol().Lookup(P(name))->shortName + "\n", alias) << name;
    ASSERT_EQ(RunTool({"mshortname", "-i", image_, "::/" + name}, &alias), 0);
    EXPECT_EQ("::/" + Vol().Lookup(P(name))->shortName + "\n", alias) << name << " read by mtools";
  }
  EXPECT_EQ(Vol().Lookup(P("abcdefghi.txt"))->shortName, "ABCDEF~1.TXT");
  EXPECT_EQ(Vol().Lookup(P("a.text"))->shortName, "A~1.TEX");
  ExpectClean();
}

TEST_F(FatVolumeTest, LongNamesHoldUpTo255Utf16Units) {
  std::string smileys;  // U+1F600: two UTF-16 units, four bytes of UTF-8
  for (int i = 0; i < 127; ++i) smileys += "\xF0\x9F\x98\x80";
  struct Case {
    const char* what;
    std::string name;
    bool kept;
  };
  const std::vector<Case> cases{
      {"255 letters", std::string(251, 'x') + ".txt", true},
      {"256 letters", std::string(252, 'x') + ".txt", false},
      {"127 pairs and a letter", smileys + "a", true},
      {"128 pairs", smileys + "\xF0\x9F\x98\x80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Format(1440);
    const std::string before = ReadFile(image_);
    const std::optional<fat::Error> e = ErrorOf([&] { Put(c.name, "long"); });
    if (!c.kept) {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->code, fat::kPathNotFound);
      EXPECT_EQ(e->problem, fat::Problem::kInvalidName);
      EXPECT_TRUE(ReadFile(image_) == before);
      continue;
    }
    ASSERT_FALSE(e) << e->what();
    ASSERT_EQ(Vol().List({}).size(), 1u);
    EXPECT_EQ(Vol().List({})[0].name, c.name);
    EXPECT_EQ(Get(c.name), "long");
    ExpectClean();
  }
  std::string read;
  Format(1440);
  Put(cases[0].name, "long");
  ASSERT_TRUE(MtoolsRead(image_, "/" + cases[0].name, read));
  EXPECT_EQ(read, "long");
}

TEST_F(FatVolumeTest, AliasTailsGrowPastNine) {
  Format(1440);
  for (int i = 1; i <= 11; ++i) Put("long name number " + std::to_string(i) + ".txt", std::to_string(i));
  EXPECT_EQ(Vol().Lookup(P("long name number 9.txt"))->shortName, "LONGNA~9.TXT");
  EXPECT_EQ(Vol().Lookup(P("long name number 10.txt"))->shortName, "LONGN~10.TXT");
  EXPECT_EQ(Get("LONGN~11.TXT"), "11");
  ExpectClean();
}

TEST_F(FatVolumeTest, RenameRewritesTheLongNameEntries) {
  Format(720);
  Vol().MakeDir(P("Projects 2024"));
  Put("short.txt", "s");
  Put("a fairly long name.txt", "l");
  // Short to long (more entries), long to long, long to short (in place),
  // case only, and a long name moved into a directory with a long name.
  Vol().Rename(P("short.txt"), P("now a much longer name than before.txt"));
  Vol().Rename(P("a fairly long name.txt"), P("Another Name.txt"));
  Vol().Rename(P("now a much longer name than before.txt"), P("BACK.TXT"));
  Vol().Rename(P("another name.txt"), P("ANOTHER NAME.TXT"));
  Vol().Rename(P("ANOTHER NAME.TXT"), P("projects 2024/Moved Here With A Long Name.txt"));
  Vol().Rename(P("Projects 2024"), P("Projects 2025 and on"));
  ExpectClean();
  EXPECT_EQ(Sorted(MtoolsTree(image_)), (std::vector<std::string>{"/BACK.TXT", "/Projects 2025 and on/",
                                                                   "/Projects 2025 and on/Moved Here With A Long Name.txt"}));
  EXPECT_EQ(Get("back.txt"), "s");
  EXPECT_EQ(Get("Projects 2025 and on/moved here with a long name.TXT"), "l");
  // Entries in use: BACK.TXT, and the directory's two long-name entries and its alias.
  EXPECT_EQ(LiveRootEntries(ReadFile(image_), Vol().Layout()), 4);
}

TEST_F(FatVolumeTest, LongNamesSpanClustersOfASubdirectory) {
  Format(360);  // 1024-byte clusters: 32 entries each
  Vol().MakeDir(P("sub"));
  for (int i = 0; i < 12; ++i) {
    const std::string name = "a name of some forty characters, number " + std::to_string(i);
    Put("sub/" + name, name);
  }
  EXPECT_GT(Vol().FreeSpace().totalClusters - Vol().FreeSpace().freeClusters, 12u + 1u);  // SUB grew
  for (int i = 0; i < 12; i += 2) Vol().Remove(P("sub/a name of some forty characters, number " + std::to_string(i)));
  ExpectClean();
  std::vector<std::string> left{"/sub/"};
  for (int i = 1; i < 12; i += 2) left.push_back("/sub/a name of some forty characters, number " + std::to_string(i));
  EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted(left));
}

TEST_F(FatVolumeTest, FullRootSaysSoAndTakesNoPartOfALongName) {
  Format(720);  // 112 root entries
  for (int i = 0; i < 110; ++i) Put("F" + std::to_string(i), "");
  const std::string before = ReadFile(image_);
  // Two free entries: a long name needing three (two long-name entries and
  // its alias) does not fit, and nothing of it is written.
  try {
    Put("a long name of twenty-six.txt", "x");
    FAIL() << "a full root took the name";
  } catch (const fat::Error& e) {
    EXPECT_EQ(e.code, fat::kAccessDenied);
    EXPECT_EQ(e.problem, fat::Problem::kRootFull);
    EXPECT_EQ(fat::Describe(e, "A:"),
              "The root directory of A: is full: a FAT root directory holds a fixed number of entries (112 on "
              "this disk). Delete entries there or use a subdirectory.");
  }
  EXPECT_TRUE(ReadFile(image_) == before);
  Put("two entry.txt", "fits");  // one long-name entry (13 characters) and its alias
  EXPECT_EQ(Get("Two Entry.TXT"), "fits");
  ExpectClean();
}

TEST_F(FatVolumeTest, LongNamesThatSpellNoNameAreDamaged) {
  Format(1440);
  Put("abc def.txt", "x");
  Put("KEEP.TXT", "k");
  std::string bytes = ReadFile(image_);
  ASSERT_EQ(std::uint8_t(bytes[kRoot + 11]), fat::kAttrLongName);
  bytes[kRoot + 1 + 2 * 3] = '/';  // "abc/def.txt"
  TempDir::WriteTo(image_, bytes);
  Mount(image_, 4);
  try {
    Vol().List({});
    FAIL() << "listed";
  } catch (const fat::Error& e) {
    EXPECT_EQ(e.problem, fat::Problem::kDamagedName);
    EXPECT_EQ(e.where, "\\ABCDEF~1.TXT");  // named by its alias
  }
  // It still holds that name: looking it up finds the damage.
  EXPECT_EQ(ProblemOf([&] { Vol().Lookup(fat::Path{"abc/def.txt"}); }), fat::Problem::kDamagedName);
  EXPECT_EQ(Get("KEEP.TXT"), "k");
}

TEST(FloppyDriveRootFull, TheMessageNamesTheDrive) {
  bios::ResetMachine();
  TempDir dir;
  const std::string image = dir / "a.img";
  ASSERT_TRUE(MakeImage(image, 720));
  {
    dos::DriveTable table;
    table.Add(dos::DriveConfig{'B', dos::DriveKind::Floppy, "", 3, image, false});
    dos::ScopedDosSystem system(std::move(table));
    for (int i = 0; i < 112; ++i) dos::System().Open("B:\\file" + std::to_string(i), dos::OpenMode::Create)->Close();
    try {
      dos::System().Open("B:\\file0217.dat", dos::OpenMode::Create);
      FAIL() << "a full root took a file";
    } catch (const dos::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, dos::deAccessDenied);
      EXPECT_EQ(std::string(e.what()).rfind("The root directory of B: is full", 0), 0u) << e.what();
    }
  }
  bios::ResetMachine();
}

}  // namespace
}  // namespace hvtest

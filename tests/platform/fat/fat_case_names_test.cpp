// Names that differ only in case, as other systems leave them on a disk:
// a name written exactly as an entry's picks that entry, a name that only
// matches without regard to case picks the one entry it matches, and a name
// that matches several that way is refused before anything changes.
#include <algorithm>

#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/fat_fixture.h"
#include "platform/fat/raw_entries.h"

namespace hvtest {
namespace {

// Builds a floppy whose root holds names that differ only in case, then checks which entry each
// spelling reaches through the volume and through the DOS layer. Build makes files and directories
// under plain names, then rewrites the raw root directory so that the same clusters appear under
// the clashing names. Tests that change the disk call Build again for each case. The refusal test
// builds once and compares the whole image after each attempt, since a refused operation must
// leave every byte alone.
constexpr std::size_t kRoot = 19 * 512;  // 1.44 MB layout

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class FatCaseNamesTest : public FatVolumeTest {
 protected:
  // The root holds Readme.txt ("one", alias README~1.TXT), README.txt
  // ("two", README~2.TXT) and README.TXT ("three", an 8.3 entry alone), and
  // the directories Docs (alias DOCS~1) and DOCS, each holding X.TXT.
  void SetUp() override {
    FatVolumeTest::SetUp();
    Build();
  }
  // Can be called repeatedly: it formats the disk anew and ends with a fresh mount, so nothing is
  // left over from an earlier case.
  void Build() {
    Format(1440);
    Put("A.TXT", "one");
    Put("B.TXT", "two");
    Put("C.TXT", "three");
    Vol().MakeDir(P("D1"));
    Vol().MakeDir(P("D2"));
    Put("D1/X.TXT", "in Docs");
    Put("D2/X.TXT", "in DOCS");
    std::string bytes = ReadFile(image_);
    std::vector<std::string> made;
    // The plain 8.3 names need one 32-byte entry each, so the five entries stand in creation
    // order: made[0] to made[2] are the files, and made[3], 96 bytes into the root, is D1.
    for (int i = 0; i < 5; ++i) made.push_back(bytes.substr(kRoot + 32 * std::size_t(i), 32));
    // Clears 16 entries, one sector. The new names need eight: two each for the three with a long
    // name and one each for the two without.
    bytes.replace(kRoot, 32 * 16, std::string(32 * 16, '\0'));
    std::size_t at = PutNamed(bytes, kRoot, Utf16("Readme.txt"), "README~1TXT", made[0]);
    at = PutNamed(bytes, at, Utf16("README.txt"), "README~2TXT", made[1]);
    // Only the 11-byte name field is replaced. Attributes, first cluster and size stay, so the
    // entry still leads to the data written as C.TXT.
    bytes.replace(at, 32, made[2].replace(0, 11, "README  TXT"));
    // The plain entry above was put in by hand and did not move `at`, hence the extra 32 bytes.
    at = PutNamed(bytes, at + 32, Utf16("Docs"), "DOCS~1     ", made[3]);
    bytes.replace(at, 32, made[4].replace(0, 11, "DOCS       "));
    TempDir::WriteTo(image_, bytes);
    // The volume is mounted again so that it reads the rewritten root and not the names it created
    // itself.
    Mount(image_, 4);
  }

  // What each of the five entries holds.
  void ExpectUntouched() {
    EXPECT_EQ(Get("Readme.txt"), "one");
    EXPECT_EQ(Get("README.txt"), "two");
    EXPECT_EQ(Get("README.TXT"), "three");
    EXPECT_EQ(Get("Docs/X.TXT"), "in Docs");
    EXPECT_EQ(Get("DOCS/X.TXT"), "in DOCS");
  }
};

TEST_F(FatCaseNamesTest, TheFixtureIsWhatOtherToolsSee) {
  // Checks the hand-made directory with other tools first, so that a failure in the later tests
  // points at the volume and not at the fixture.
  EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted({"/Readme.txt", "/README.txt", "/README.TXT", "/Docs/", "/Docs/X.TXT",
                                                "/DOCS/", "/DOCS/X.TXT"}));
  ExpectClean();
}

TEST_F(FatCaseNamesTest, ANameWrittenExactlyPicksItsEntry) {
  struct Case {
    const char* name;
    const char* holds;
  };
  // The rule applies to each part of a path. In DOCS/x.txt the directory is matched exactly and
  // x.txt then finds the only X.TXT without regard to case; docs is the lower-case form of the
  // plain entry DOCS, so it does not reach Docs.
  const std::vector<Case> cases{
      {"Readme.txt", "one"},
      {"README.txt", "two"},
      {"README.TXT", "three"},
      // The 8.3 entry alone is listed in lower case; that form is its name too.
      {"readme.txt", "three"},
      {"README~1.TXT", "one"},
      {"readme~2.txt", "two"},  // one entry only, without regard to case
      {"Docs/X.TXT", "in Docs"},
      {"DOCS/x.txt", "in DOCS"},
      {"docs/X.TXT", "in DOCS"},
      {"docs~1/X.TXT", "in Docs"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.name), c.holds) << c.name;
  EXPECT_EQ(Vol().Lookup(P("README.txt"))->name, "README.txt");
  // The contents alone could not show that the two names lead to different directory entries.
  EXPECT_NE(Vol().Lookup(P("README.txt"))->location, Vol().Lookup(P("README.TXT"))->location);
}

TEST_F(FatCaseNamesTest, WritesChangeOnlyTheEntryNamedExactly) {
  struct Case {
    const char* what;
    std::function<void()> op;
    std::vector<std::string> tree;  // what mtools lists afterwards
    std::function<void()> check;
  };
  const std::vector<std::string> dirs{"/Docs/", "/Docs/X.TXT", "/DOCS/", "/DOCS/X.TXT"};
  // Takes the names by value and adds the directories' part of the tree, which most cases leave as
  // it was. The case that removes DOCS spells out its tree instead.
  const auto with = [&](std::vector<std::string> names) {
    names.insert(names.end(), dirs.begin(), dirs.end());
    return names;
  };
  const std::vector<Case> cases{
      {"remove README.TXT", [&] { Vol().Remove(P("README.TXT")); }, with({"/Readme.txt", "/README.txt"}),
       [&] { EXPECT_EQ(Get("README.txt"), "two"); }},
      {"remove README.txt", [&] { Vol().Remove(P("README.txt")); }, with({"/Readme.txt", "/README.TXT"}),
       [&] { EXPECT_EQ(Get("Readme.txt"), "one"); }},
      {"remove Readme.txt", [&] { Vol().Remove(P("Readme.txt")); }, with({"/README.txt", "/README.TXT"}),
       [&] { EXPECT_EQ(Get("README.TXT"), "three"); }},
      {"replace README.txt", [&] { Put("README.txt", "new"); }, with({"/Readme.txt", "/README.txt", "/README.TXT"}),
       [&] {
         EXPECT_EQ(Get("README.txt"), "new");
         EXPECT_EQ(Get("Readme.txt"), "one");
         EXPECT_EQ(Get("README.TXT"), "three");
       }},
      {"rename README.txt", [&] { Vol().Rename(P("README.txt"), P("Other.txt")); },
       with({"/Readme.txt", "/Other.txt", "/README.TXT"}), [&] { EXPECT_EQ(Get("other.txt"), "two"); }},
      {"read-only README.txt", [&] { Vol().SetAttributes(P("README.txt"), fat::kAttrReadOnly); },
       with({"/Readme.txt", "/README.txt", "/README.TXT"}),
       [&] {
         // The sibling must keep the archive attribute, which shows that the change reached one
         // entry only.
         EXPECT_EQ(Vol().Lookup(P("README.txt"))->attr, fat::kAttrReadOnly);
         EXPECT_EQ(Vol().Lookup(P("Readme.txt"))->attr, fat::kAttrArchive);
       }},
      {"remove DOCS", [&] {
         // The directory has to be emptied before RemoveDir can take it.
         Vol().Remove(P("DOCS/X.TXT"));
         Vol().RemoveDir(P("DOCS"));
       },
       {"/Readme.txt", "/README.txt", "/README.TXT", "/Docs/", "/Docs/X.TXT"},
       [&] { EXPECT_EQ(Get("docs/x.txt"), "in Docs"); }},
      {"a file in Docs", [&] { Put("Docs/NEW.TXT", "new"); },
       with({"/Readme.txt", "/README.txt", "/README.TXT", "/Docs/NEW.TXT"}),
       [&] { EXPECT_FALSE(Vol().Lookup(P("DOCS/NEW.TXT"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lambdas call Vol() when they run, not when the table is built, so they use the volume
    // that this call mounts.
    Build();
    c.op();
    EXPECT_EQ(Sorted(MtoolsTree(image_)), Sorted(c.tree));
    c.check();
    ExpectClean();
  }
}

TEST_F(FatCaseNamesTest, ANameThatMatchesSeveralOnlyWithoutCaseIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
    fat::Problem problem;
  };
  constexpr fat::Problem kAmbiguous = fat::Problem::kAmbiguousName;
  // Two refusals share the code kAccessDenied and differ in `problem`: kAmbiguous where several
  // entries match and none exactly, kNone where the new name is simply taken. Readme~1.txt matches
  // only the alias README~1.TXT, so it counts as taken. Renaming Readme.txt to readme.TXT is
  // ambiguous even though the file being renamed is one of the matches.
  const std::vector<Case> cases{
      {"lookup", [&] { Vol().Lookup(P("Readme.TXT")); }, fat::kAccessDenied, kAmbiguous},
      {"get", [&] { Get("readme.TXT"); }, fat::kAccessDenied, kAmbiguous},
      {"remove", [&] { Vol().Remove(P("README.Txt")); }, fat::kAccessDenied, kAmbiguous},
      {"put", [&] { Put("readme.TXT", "x"); }, fat::kAccessDenied, kAmbiguous},
      {"rename from", [&] { Vol().Rename(P("readme.TXT"), P("Other.txt")); }, fat::kAccessDenied, kAmbiguous},
      // A new name equal to others without regard to case is taken.
      {"rename to a case sibling", [&] { Vol().Rename(P("Readme.txt"), P("README.txt")); }, fat::kAccessDenied,
       fat::Problem::kNone},
      {"rename to a new case", [&] { Vol().Rename(P("Readme.txt"), P("readme.TXT")); }, fat::kAccessDenied,
       kAmbiguous},
      {"mkdir", [&] { Vol().MakeDir(P("readme.TXT")); }, fat::kAccessDenied, kAmbiguous},
      {"mkdir over an entry", [&] { Vol().MakeDir(P("README.TXT")); }, fat::kAccessDenied, fat::Problem::kNone},
      {"mkdir over one entry but for case", [&] { Vol().MakeDir(P("Readme~1.txt")); }, fat::kAccessDenied,
       fat::Problem::kNone},
      {"attributes", [&] { Vol().SetAttributes(P("Readme.TXT"), fat::kAttrHidden); }, fat::kAccessDenied,
       kAmbiguous},
      {"rmdir", [&] { Vol().RemoveDir(P("DoCs")); }, fat::kAccessDenied, kAmbiguous},
      {"a directory on the way", [&] { Put("DoCs/NEW.TXT", "x"); }, fat::kAccessDenied, kAmbiguous},
  };
  // One snapshot serves all cases, as none may change the image; a write by one case would also
  // show up in those after it.
  const std::string before = ReadFile(image_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<fat::Error> e = ErrorOf(c.op);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->problem, c.problem);
    EXPECT_TRUE(ReadFile(image_) == before);
  }
  // Equal bytes say nothing about the mounted volume, so the files are read through it once more
  // after all the refusals.
  ExpectUntouched();
}

TEST_F(FatCaseNamesTest, TheRefusalNamesTheEntries) {
  const std::optional<fat::Error> e = ErrorOf([&] { Vol().Remove(P("readme.TXT")); });
  ASSERT_TRUE(e);
  // The names come in directory order, with the long name where an entry has one and not its
  // alias.
  EXPECT_EQ(e->names, (std::vector<std::string>{"Readme.txt", "README.txt", "README.TXT"}));
  EXPECT_EQ(fat::Describe(*e, "A:"),
            "The name A:\\readme.TXT matches more than one entry in drive A: (Readme.txt, README.txt and "
            "README.TXT) and none of them exactly: their names differ only in case, which other systems allow. "
            "Give one of them exactly as it is written. Nothing was changed.");
}

TEST_F(FatCaseNamesTest, TheFloppyDriveTellsAmbiguityAndKeepsEntriesApart) {
  // The fixture's volume is released before the drive table opens the same image.
  volume_.reset();
  dos::DriveTable table;
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", 4, image_, false});
  dos::ScopedDosSystem system(std::move(table));
  try {
    dos::System().DeleteFile("A:\\readme.TXT");
    // Reached only if DeleteFile returns without throwing, which would mean that it picked one of
    // the three entries.
    FAIL() << "removed";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, dos::deAccessDenied);
    EXPECT_NE(std::string(e.what()).find("A:\\readme.TXT matches more than one entry"), std::string::npos)
        << e.what();
  }
  // Entries that differ only in case are different entries to the copy
  // and move checks, too.
  EXPECT_NE(dos::System().Identity("A:\\Readme.txt"), dos::System().Identity("A:\\README.TXT"));
  // An alias and its long name are two spellings of one entry, so their identities must be equal,
  // or a copy of a file onto itself would go unnoticed.
  EXPECT_EQ(dos::System().Identity("A:\\README~1.TXT"), dos::System().Identity("A:\\Readme.txt"));
  dos::System().DeleteFile("A:\\README.TXT");
  std::vector<std::string> left;
  for (const dos::DirEntry& e : dos::System().Drives().Find(0)->Fs().List({})) left.push_back(e.name);
  // The exact name removes the plain entry alone; Readme.txt and README.txt keep their places in
  // directory order.
  EXPECT_EQ(left, (std::vector<std::string>{"Readme.txt", "README.txt", "Docs", "DOCS"}));
}

}  // namespace
}  // namespace hvtest

// Names held by entries the volume does not list: a damaged entry still
// holds its 8.3 name (no second entry may take it), long-name entries whose
// short entry is gone hold no name (a new entry never takes theirs), and a
// broken run of long-name entries names nothing.
#include "platform/fat/fat_fixture.h"
#include "platform/fat/raw_entries.h"

namespace hvtest {
namespace {

constexpr std::size_t kRoot = 19 * 512;  // 1.44 MB layout
constexpr std::size_t kSlot = 32;

std::vector<std::string> Names(const std::vector<fat::Entry>& entries) {
  std::vector<std::string> names;
  for (const fat::Entry& e : entries) names.push_back(e.name);
  return names;
}

class FatHeldNamesTest : public FatVolumeTest {
 protected:
  // A fresh disk whose root holds OTHER.TXT, then the entries `raw` writes
  // from the root's second slot on; mounted afresh.
  void Build(const std::function<void(std::string&, std::size_t)>& raw) {
    Format(1440);
    Put("OTHER.TXT", "other");
    std::string bytes = ReadFile(image_);
    raw(bytes, kRoot + kSlot);
    TempDir::WriteTo(image_, bytes);
    Mount(image_, 4);
  }
};

TEST_F(FatHeldNamesTest, ADamagedEntryKeepsItsNameFromNewEntries) {
  struct Case {
    const char* what;
    std::u16string longName;
    std::string readable;  // what it spells, when it decodes
  };
  const std::vector<Case> cases{
      {"colon", Utf16("a:b.txt"), "a:b.txt"},
      {"slash", Utf16("a/b.txt"), "a/b.txt"},
      {"unpaired surrogate", u"a\xD800" u"b.txt", ""},
      {"256 characters", Utf16(std::string(256, 'x')), std::string(256, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build([&](std::string& b, std::size_t at) {
      PutNamed(b, at, c.longName, "LONGNA~1TXT", ShortEntry("LONGNA~1TXT", fat::kAttrArchive, 0));
    });
    const std::optional<fat::Error> listed = ErrorOf([&] { Vol().List({}); });
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->problem, fat::Problem::kDamagedName);
    EXPECT_EQ(listed->where, "\\LONGNA~1.TXT");
    // Every use of its names fails as the listing does, and changes nothing.
    std::vector<std::function<void()>> refused{
        [&] { Put("LONGNA~1.TXT", "second"); },
        [&] { Put("longna~1.txt", "second"); },
        [&] { Vol().MakeDir(P("LONGNA~1.TXT")); },
        [&] { Vol().Rename(P("OTHER.TXT"), P("LongNa~1.txt")); },
        [&] { Get("LONGNA~1.TXT"); },
        [&] { Vol().Remove(P("LONGNA~1.TXT")); },
    };
    if (!c.readable.empty()) refused.push_back([&] { Vol().Lookup(fat::Path{c.readable}); });
    const std::string before = ReadFile(image_);
    for (const auto& op : refused) {
      const std::optional<fat::Error> e = ErrorOf(op);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->code, listed->code);
      EXPECT_EQ(e->problem, listed->problem);
      EXPECT_EQ(e->where, listed->where);
    }
    EXPECT_TRUE(ReadFile(image_) == before);
    // A new long name gets an alias the damaged entry does not hold.
    Put("long name.txt", "new");
    EXPECT_EQ(Vol().Lookup(P("long name.txt"))->shortName, "LONGNA~2.TXT");
    EXPECT_EQ(Get("OTHER.TXT"), "other");
    ExpectClean();
  }
}

TEST_F(FatHeldNamesTest, ANewEntryNeverTakesTheNameOfLongNameEntriesLeftWithoutTheirs) {
  const std::string deleted = ShortEntry("\xE5" "EW     TXT", fat::kAttrArchive, 0);
  struct Case {
    const char* what;
    std::string name11;  // whose checksum the run carries
    std::string after;   // the 32 bytes after the run
    std::function<void()> write;
    const char* listed;
    const char* tree;  // as mtools lists it
  };
  const std::vector<Case> cases{
      {"file where the short entry was deleted", "NEW     TXT", deleted, [this] { Put("NEW.TXT", "n"); }, "NEW.TXT",
       "/NEW.TXT"},
      {"file where the directory ended", "NEW     TXT", std::string(32, '\0'), [this] { Put("new.txt", "n"); },
       "new.txt", "/new.txt"},
      {"directory", "NEW        ", deleted, [this] { Vol().MakeDir(P("NEW")); }, "NEW", "/NEW/"},
      {"long name", "NEW     TXT", deleted, [this] { Put("A New Name.txt", "n"); }, "A New Name.txt",
       "/A New Name.txt"},
      {"renamed in place", "NEW     TXT", ShortEntry("OLD     TXT", fat::kAttrArchive, 0),
       [this] { Vol().Rename(P("OLD.TXT"), P("NEW.TXT")); }, "NEW.TXT", "/NEW.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build([&](std::string& b, std::size_t at) {
      const std::size_t end = PutNamed(b, at, Utf16("Stranger's long name.txt"), c.name11, std::string(32, '\0'));
      b.replace(end - kSlot, kSlot, c.after);
    });
    for (const std::string& name : Names(Vol().List({}))) EXPECT_NE(name, "Stranger's long name.txt");
    c.write();
    EXPECT_EQ(Names(Vol().List({})), (std::vector<std::string>{"OTHER.TXT", c.listed}));
    EXPECT_EQ(MtoolsTree(image_), (std::vector<std::string>{"/OTHER.TXT", c.tree}));
    ExpectClean();
  }
}

TEST_F(FatHeldNamesTest, ABrokenRunOfLongNameEntriesNamesNothing) {
  const std::string name11 = "FILE    TXT";
  const std::vector<std::string> run = LongEntries(Utf16("A long name across two.txt"), ShortNameChecksum(name11));
  std::string flagged = run[1];
  flagged[0] = char(0x81);
  struct Case {
    const char* what;
    std::vector<std::string> entries;  // before the short entry
  };
  const std::vector<Case> broken{
      {"wrong checksum", LongEntries(Utf16("A long name across two.txt"), ShortNameChecksum(name11) ^ 1)},
      {"first part missing", {run[0]}},
      {"parts out of order", {run[1], run[0]}},
      {"a part twice", {run[0], run[1], run[1]}},
      {"a sequence number with bit 80h", {run[0], flagged}},
      {"a deleted part", {run[0], "\xE5" + run[1].substr(1)}},
  };
  const auto build = [&](const std::vector<std::string>& entries) {
    Build([&](std::string& b, std::size_t at) {
      for (const std::string& e : entries) {
        b.replace(at, kSlot, e);
        at += kSlot;
      }
      PutEntry(b, at, name11, fat::kAttrArchive, 0);
    });
  };
  for (const Case& c : broken) {
    SCOPED_TRACE(c.what);
    build(c.entries);
    EXPECT_EQ(Names(Vol().List({})), (std::vector<std::string>{"OTHER.TXT", "FILE.TXT"}));
    EXPECT_FALSE(Vol().Lookup(P("A long name across two.txt")));
  }
  build(run);  // the sound run names its entry
  EXPECT_EQ(Names(Vol().List({})), (std::vector<std::string>{"OTHER.TXT", "A long name across two.txt"}));
  ExpectClean();
}

}  // namespace
}  // namespace hvtest

// The list order against a plain implementation of placing each entry in
// turn by binary search within its range, on random entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include <random>
#include <string>
#include <vector>

#include "browse/directory_reader.h"
#include "platform/dos/attributes.h"
#include "platform/dos/dos_system.h"
#include "support/temp_dir.h"

namespace {

// Compare(new, other) as the list's insertion uses it.
int Compare(const TFileInfo& n, const TFileInfo& o, int sortKey) {
  if (n.Directory || sortKey == 0) return CompareNames(n.Name, o.Name);
  if (sortKey == 2) {
    const int e = CompareNames(n.Ext(), o.Ext());
    return e != 0 ? e : CompareNames(n.Name, o.Name);
  }
  if (sortKey == 1) return n.MtimeNs < o.MtimeNs ? 1 : -1;
  return n.Size < o.Size ? 1 : -1;
}

std::vector<TListEntry> ReferenceInsertion(const std::vector<TListEntry>& found, int sortKey, int listOrder) {
  std::vector<TListEntry> list;
  int dirLast = -1, fileLast = -1;
  const bool asDirsFirst = listOrder == 0 || (listOrder == 2 && sortKey != 0);
  for (const TListEntry& e : found) {
    const int count = int(list.size());
    int lo = 0, hi = count - 1;
    if (asDirsFirst) {
      if (e.Info.Directory) {
        hi = dirLast;
      } else {
        lo = dirLast + 1;
      }
    } else if (listOrder == 1) {
      if (e.Info.Directory)
        lo = fileLast + 1;
      else
        hi = fileLast;
    }
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      if (Compare(e.Info, list[std::size_t(mid)].Info, sortKey) > 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    list.insert(list.begin() + lo, e);
    if (asDirsFirst && e.Info.Directory) ++dirLast;
    if (listOrder == 1 && !e.Info.Directory) ++fileLast;
  }
  return list;
}

std::vector<TListEntry> RandomEntries(std::mt19937& rng, int n) {
  // Few distinct names, sizes and times, so that equal keys are common.
  const char* stems[] = {"a", "B", "readme", "Readme", "zeta", "x_1", "x-1", "MAKEFILE", "abc", ""};
  const char* exts[] = {"", ".txt", ".TXT", ".c", ".h", ".exe", ".tar.gz"};
  std::vector<TListEntry> out;
  for (int i = 0; i < n; ++i) {
    const bool dir = rng() % 4 == 0;
    std::string name = std::string(stems[rng() % 10]) + exts[rng() % 7];
    if (name.empty()) name = "n";
    TListEntry e = MakeEntry(name, dir ? dos::faDirectory : dos::faArchive, dir ? 0 : std::int64_t(rng() % 5),
                             dos::PackedDateTime(0x2A210000 + rng() % 4), std::int64_t(rng() % 4) * 1000,
                             dos::kHostNameRules);
    e.Text += "#" + std::to_string(i);  // tells equal-looking entries apart
    out.push_back(e);
  }
  return out;
}

TEST(ListOrder, MatchesBinaryInsertionForEverySortKeyAndListOrder) {
  std::mt19937 rng(4);
  for (int round = 0; round < 40; ++round) {
    const std::vector<TListEntry> found = RandomEntries(rng, 1 + int(rng() % 300));
    for (int sortKey = 0; sortKey < 4; ++sortKey) {
      for (int listOrder = 0; listOrder < 3; ++listOrder) {
        std::vector<TListEntry> fast = found;
        OrderEntries(fast, sortKey, listOrder);
        const std::vector<TListEntry> reference = ReferenceInsertion(found, sortKey, listOrder);
        ASSERT_EQ(fast.size(), reference.size());
        for (std::size_t i = 0; i < fast.size(); ++i)
          ASSERT_EQ(fast[i].Text, reference[i].Text)
              << "round " << round << " sort " << sortKey << " order " << listOrder << " at " << i;
      }
    }
  }
}

TEST(ListOrder, NewestLargestFirstAndLaterFoundFirstAmongEquals) {
  const auto file = [](const char* name, std::int64_t size, std::int64_t t) {
    return MakeEntry(name, dos::faArchive, size, 0, t, dos::kHostNameRules);
  };
  std::vector<TListEntry> found = {file("old", 10, 100), file("new", 5, 300), file("same1", 7, 200),
                                   file("same2", 7, 200)};
  struct Case {
    int sortKey;
    std::vector<std::string> expected;
  } cases[] = {
      {1, {"new", "same2", "same1", "old"}},
      {3, {"old", "same2", "same1", "new"}},
  };
  for (const Case& c : cases) {
    std::vector<TListEntry> list = found;
    OrderEntries(list, c.sortKey, 0);
    std::vector<std::string> texts;
    for (const auto& e : list) texts.push_back(e.Text);
    EXPECT_EQ(texts, c.expected) << "sort key " << c.sortKey;
  }
}

TEST(ListOrder, TypeGroupsByExtensionNoExtensionFirst) {
  std::vector<TListEntry> list;
  for (const char* n : {"b.txt", "makefile", "a.txt", "c.c"})
    list.push_back(MakeEntry(n, dos::faArchive, 0, 0, 1, dos::kHostNameRules));
  OrderEntries(list, 2, 0);
  std::vector<std::string> texts;
  for (const auto& e : list) texts.push_back(e.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"makefile", "c.c", "a.txt", "b.txt"}));
}

// Reading a directory: masks, attributes, directories whatever the mask.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("Notes.TXT", "1");
    dir_.WriteFile("report.doc", "22");
    dir_.WriteFile(".hidden.txt", "");
    dir_.WriteFile("with space%.txt", "");
    dir_.MakeDir("Sub");
    dir_.MakeDir(".config");
    dos_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(dir_.Path()));
    // The directory read is the one named, never the current one, which
    // the reading leaves where it was.
    dos::ChDir("C:\\Sub");
  }
  void TearDown() override { EXPECT_EQ(dos::GetDir(0), "C:\\Sub"); }
  std::vector<std::string> Scan(int attr, const std::string& masks) {
    std::vector<std::string> texts;
    for (const auto& e : ReadDirectory("C:\\", attr, masks, 0, 0)) texts.push_back(e.Text);
    return texts;
  }
  hvtest::TempDir dir_;
  std::unique_ptr<dos::ScopedDosSystem> dos_;
};

TEST_F(ScanTest, MasksAttributesAndDirectories) {
  const int normal = dos::faReadOnly | dos::faArchive | dos::faDirectory;
  struct Case {
    int attr;
    const char* masks;
    std::vector<std::string> expected;
  } cases[] = {
      // Names keep their case on a host drive; entries escape what would break a names list.
      {normal, "*.*", {"[Sub]", "Notes.TXT", "report.doc", "with%20space%25.txt"}},
      // Directories appear whatever the mask; masks match letters without regard to case.
      {normal, "*.txt", {"[Sub]", "Notes.TXT", "with%20space%25.txt"}},
      {normal, "*.zip", {"[Sub]"}},
      // Hidden entries (names beginning with a dot) only with the hidden bit.
      {normal | dos::faHidden, "*.txt", {"[.config]", "[Sub]", ".hidden.txt", "Notes.TXT", "with%20space%25.txt"}},
      // Two masks list a file both match twice; a name without wildcards names one file.
      {normal, "*.doc;report.doc", {"[Sub]", "report.doc", "report.doc"}},
      {normal, "", {"[Sub]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.attr, c.masks), c.expected) << c.masks << " attr " << c.attr;
}

}  // namespace

// The glyph of each entry follows the one program-file rule: a program
// extension, or a host file with execute permission; never a directory.
TEST_F(ScanTest, ProgramGlyphsByExtensionOrExecutePermission) {
  ::chmod(dir_.WriteFile("tool", "#!/bin/sh\n").c_str(), 0755);
  dir_.WriteFile("SETUP.EXE", "MZ");
  dir_.MakeDir("dir.com");
  std::map<std::string, TGlyphKind> glyphs;
  for (const auto& e : ReadDirectory("C:\\", dos::faAnyFile, "*.*", 0, 0)) glyphs[e.Info.Name] = e.Info.Glyph;
  EXPECT_EQ(glyphs["tool"], TGlyphKind::gkExecutable);
  EXPECT_EQ(glyphs["SETUP.EXE"], TGlyphKind::gkExecutable);
  EXPECT_EQ(glyphs["report.doc"], TGlyphKind::gkUnknown);
  EXPECT_EQ(glyphs["dir.com"], TGlyphKind::gkFolder);
}

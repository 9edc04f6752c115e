#include "platform/dos/name_rules.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

class MaskMatching : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskMatching, FollowsDosRules) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(dos::MatchesMask(c.name, c.mask), c.matches) << c.name << " vs " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskMatching,
    ::testing::Values(
        // "*.*" and "*" take every name, with or without a dot.
        MaskCase{"readme.txt", "*.*", true}, MaskCase{"makefile", "*.*", true},
        MaskCase{".bashrc", "*.*", true}, MaskCase{"archive.tar.gz", "*", true},
        // Name and extension are matched separately at the last dot.
        MaskCase{"readme.txt", "*.txt", true}, MaskCase{"readme.txt.bak", "*.txt", false},
        MaskCase{"archive.tar.gz", "*.gz", true}, MaskCase{"archive.tar.gz", "archive.*", false},
        MaskCase{"archive.tar.gz", "archive.tar.*", true}, MaskCase{"makefile", "*.", true},
        MaskCase{"readme.txt", "*.", false}, MaskCase{"makefile", "*.txt", false},
        // "readme*" has no extension part: it finds README alone, as the
        // File Search tooltip says; "readme*.*" finds README.md too.
        MaskCase{"README.md", "readme*", false}, MaskCase{"README", "readme*", true},
        MaskCase{"README.md", "readme*.*", true},
        // "?" is one character, or nothing once the part is used up.
        MaskCase{"file1.txt", "file?.txt", true}, MaskCase{"file.txt", "file?.txt", true},
        MaskCase{"file12.txt", "file?.txt", false}, MaskCase{"ac.txt", "a?c.txt", false},
        MaskCase{"abc.t", "abc.t??", true}, MaskCase{"abc.txt", "abc.t?", false},
        // "*" in the middle ends the part's comparison.
        MaskCase{"abcdef.txt", "ab*.txt", true}, MaskCase{"abcdef.txt", "ab*ef.doc", false},
        MaskCase{"xbcdef.txt", "ab*.txt", false},
        // Long names are matched whole, not cut to 8.3.
        MaskCase{"a-very-long-file-name.markdown", "a-very-long-*.markdown", true},
        MaskCase{"a-very-long-file-name.markdown", "*.mar", false},
        // Letters match without regard to case on every drive.
        MaskCase{"README.TXT", "*.txt", true}, MaskCase{"Photo.JPG", "photo.jpg", true},
        MaskCase{"x.txt", "y.txt", false}));

TEST(NameRules, HostDrivesKeepCaseAndFatDrivesIgnoreItButKeepIt) {
  EXPECT_FALSE(dos::kHostNameRules.SameName("Readme", "README"));
  EXPECT_TRUE(dos::kHostNameRules.SameName("Readme", "Readme"));
  EXPECT_EQ(dos::kHostNameRules.Display("README.TXT"), "README.TXT");
  EXPECT_TRUE(dos::kFatNameRules.SameName("readme.txt", "README.TXT"));
  EXPECT_TRUE(dos::kFatNameRules.SameName("Budget 2024.txt", "BUDGET 2024.TXT"));
  EXPECT_EQ(dos::kFatNameRules.Fold("read-me.txt"), "READ-ME.TXT");
  // Plain 8.3 entries are shown lower case; long names as they were given.
  const std::vector<std::pair<std::string, std::string>> shown{
      {"README.TXT", "readme.txt"}, {"NOTES", "notes"},           {"REPORT~1.TXT", "report~1.txt"},
      {"Notes.txt", "Notes.txt"},   {"BUDGET 2024.TXT", "BUDGET 2024.TXT"},
      {"ABCDEFGHI.TXT", "ABCDEFGHI.TXT"}, {"A.B.C", "A.B.C"}, {"\xC3\x89T\xC3\x89.TXT", "\xC3\x89T\xC3\x89.TXT"}};
  for (const auto& [name, display] : shown) EXPECT_EQ(dos::kFatNameRules.Display(name), display) << name;
  EXPECT_EQ(dos::kFatNameRules.Display("A:\\DOCS\\My Letters\\NOTE.TXT"), "a:\\docs\\My Letters\\note.txt");
  EXPECT_EQ(dos::kFatNameRules.Display("A:\\"), "a:\\");
}

TEST(NameRules, CaseChangesTouchOnlyAsciiLetters) {
  const std::string utf8 = "\xC3\x84rger.TXT";  // "Ärger.TXT"
  EXPECT_EQ(dos::LowerAscii(utf8), "\xC3\x84rger.txt");
  EXPECT_EQ(dos::UpperAscii(utf8), "\xC3\x84RGER.TXT");
}

TEST(NamesListEntries, RoundTripNamesThatWouldBreakTheList) {
  const char* names[] = {"plain.txt", "two words.doc", "100%.txt", "[bracketed]", "tab\there", "a]b[c", "%41"};
  for (const char* n : names) {
    for (bool dir : {false, true}) {
      const std::string entry = dos::NameToEntry(n, dir);
      EXPECT_EQ(entry.find(' '), std::string::npos) << entry;
      if (dir) {
        EXPECT_EQ(entry.front(), '[');
        EXPECT_EQ(entry.back(), ']');
        EXPECT_EQ(entry.find(']'), entry.size() - 1) << "only the closing bracket may be a bracket: " << entry;
      }
      EXPECT_EQ(dos::EntryToName(entry), n);
      EXPECT_EQ(dos::EntryToName(entry + " "), n) << "the separating space is not part of the name";
    }
  }
}

TEST(NamesListEntries, PlainShortNamesAreUnchanged) {
  EXPECT_EQ(dos::NameToEntry("readme.txt", false), "readme.txt");
  EXPECT_EQ(dos::NameToEntry("windows", true), "[windows]");
  EXPECT_EQ(dos::NameToEntry("two words", false), "two%20words");
  EXPECT_EQ(dos::EntryToName("[windows]"), "windows");
  // A "%" not followed by two hex digits stays as it is.
  EXPECT_EQ(dos::EntryToName("50%off"), "50%off");
}

}  // namespace

#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "support/temp_dir.h"

namespace {

// Host names and the DOS names they map to: every host name is one DOS
// component, and maps back to itself.
TEST(DosNames, EveryHostNameIsOneComponentAndComesBack) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain.txt", "plain.txt"},
      {"a\\..\\..\\victim.txt", "a|5C..|5C..|5Cvictim.txt"},
      {"a:b", "a|3Ab"},
      {"C:", "C|3A"},
      {"*.?", "|2A.|3F"},
      {"a|5Cb", "a|7C5Cb"},
      {"|", "|7C"},
      {"100% [x]", "100% [x]"},
      {"bad\xff\n", "bad\xff\n"},
  };
  for (const auto& [host, dos] : cases) {
    EXPECT_EQ(dos::DosNameOfHost(host), dos) << host;
    EXPECT_TRUE(dos::IsSingleName(dos)) << dos;
    EXPECT_EQ(dos::HostNameOfDos(dos), host) << dos;
    EXPECT_EQ(dos::ShownName(dos), host) << dos;
  }
  // Escapes the mapping never writes are kept as they are, and nothing
  // decodes to a separator or to "..".
  EXPECT_EQ(dos::HostNameOfDos("a|2Fb"), "a|2Fb");
  EXPECT_EQ(dos::HostNameOfDos("|2E|2E"), "|2E|2E");
  EXPECT_EQ(dos::HostNameOfDos("50|"), "50|");
  EXPECT_EQ(dos::HostNameOfDos("a|00b"), "a|00b");
  // No host name holds "/" or NUL: a DOS name that would decode to one is refused.
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                 std::string("/"), std::string("a\0b", 3), std::string("\0", 1)})
    EXPECT_THROW(dos::HostNameOfDos(bad), dos::EInOutError) << bad;
}

TEST(DosPaths, JoinNameJoinsOneComponentOrRefuses) {
  EXPECT_EQ(dos::JoinName("C:\\", "x"), "C:\\x");
  EXPECT_EQ(dos::JoinName("C:\\a", "x"), "C:\\a\\x");
  EXPECT_EQ(dos::JoinName("C:\\a\\", "x"), "C:\\a\\x");
  EXPECT_EQ(dos::JoinName("A:", "x"), "A:x");
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "a:b"})
    EXPECT_THROW(dos::JoinName("C:\\a", bad), dos::EInOutError) << bad;
}

TEST(DosPaths, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* name;
    const char* parent;
    int drive, depth;
  };
  for (const Case& c : std::vector<Case>{{"C:\\a\\b.txt", "b.txt", "C:\\a\\", 2, 2},
                                         {"c:\\", "", "c:\\", 2, 0},
                                         {"A:x", "x", "A:", 0, 1},
                                         {"x|3Ay", "x|3Ay", "", -1, 1},
                                         {"D:\\a\\b\\", "", "D:\\a\\b\\", 3, 2}}) {
    EXPECT_EQ(dos::NameOfPath(c.path), c.name) << c.path;
    EXPECT_EQ(dos::ParentOfPath(c.path), c.parent) << c.path;
    EXPECT_EQ(dos::DriveIndexOf(c.path), c.drive) << c.path;
    EXPECT_EQ(dos::PathDepth(c.path), c.depth) << c.path;
  }
  EXPECT_EQ(dos::WithBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(dos::WithBackslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(dos::WithoutBackslash("C:\\a\\"), "C:\\a");
  EXPECT_EQ(dos::WithoutBackslash("C:\\"), "C:\\");
  EXPECT_EQ(dos::UpperDriveLetter("c:\\x"), "C:\\x");
}

TEST(DosPaths, TypedNamesOfARename) {
  EXPECT_EQ(dos::TypedName("Report_2023.text "), "Report_2023.text") << "FAT drives keep long names";
  EXPECT_EQ(dos::TypedName("Report 2023.text  "), "Report 2023.text");
  EXPECT_EQ(dos::TypedName("a:b|c"), "a|3Ab|7Cc") << "a real name, as labels show it";
  for (const char* bad : {"", "  ", ".", "..", "a\\b", "a/b"}) {
    EXPECT_EQ(dos::TypedName(bad), "") << bad;
  }
  EXPECT_EQ(dos::TypedName("a\\b"), "");
}

// On a host drive a listed name with "\" is one entry that opens as itself,
// and a dropped host path maps to the same DOS path.
TEST(DosPaths, AHostDriveListsAndFindsEscapedNames) {
  hvtest::TempDir c;
  c.WriteFile("keep/k.txt", "keep");
  c.WriteFile("d/x\\..\\..\\keep/f.txt", "inside");
  dos::ScopedDosSystem sys(hvtest::TableWithC(c.Path()));
  dos::TSearchRec rec;
  ASSERT_EQ(dos::FindFirst("C:\\d\\x*.*", dos::faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "x|5C..|5C..|5Ckeep");
  dos::FindClose(rec);
  const std::string file = "C:\\d\\x|5C..|5C..|5Ckeep\\f.txt";
  EXPECT_EQ(dos::ExpandFileName(file), file);
  EXPECT_EQ(sys->HostPath(file), c / "d/x\\..\\..\\keep/f.txt");
  EXPECT_EQ(sys->DosPathOfHost(c / "d/x\\..\\..\\keep/f.txt"), file);
  EXPECT_EQ(sys->GetAttr(file) & dos::faDirectory, 0);
  EXPECT_FALSE(sys->Exists("C:\\d\\x\\..\\..\\keep\\f.txt")) << "the text form climbs, the name does not";
}

}  // namespace

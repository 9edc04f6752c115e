/*
 * Checks the helpers that file operations lean on: drive and file queries on one side, string and
 * memory helpers on the other. The fixture builds a host tree, maps it to drive letters and
 * installs the table for as long as a test runs, so the queries are made with DOS paths.
 * FloppyDrives builds a table of its own, as it needs a formatted disk image in the drive. The
 * remaining tests work on plain values and need no drives.
 */
#include "fileops/file_helpers.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <cstdint>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

// C: on a small tree, E: on an empty directory, A: a floppy unit without a disk.
class FileHelpersTest : public ::testing::Test {
 protected:
  // MakeTable fills c_ and reads both directories while sys_ is being initialised, so c_ and
  // empty_ must be declared before it.
  FileHelpersTest() : sys_(MakeTable()) {}
  dos::DriveTable MakeTable() {
    c_.MakeDir("dos/sub");
    c_.MakeDir(".config");
    c_.WriteFile("dos/readme.txt", "12345678");
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'E', dos::DriveKind::Removable, empty_.Path(), 0, "", false});
    t.Add({'A', dos::DriveKind::Floppy, "", 4, "", false});
    return t;
  }
  hvtest::TempDir c_, empty_;
  dos::ScopedDosSystem sys_;
  hvtest::ModalScript noQuestions_;  // any box shown here fails the test
};

TEST_F(FileHelpersTest, DirectoryExistsTellsDrivesDirectoriesAndFiles) {
  const struct {
    const char* path;
    bool exists;
  } table[] = {
      {"C:\\", true},          {"C:", true},           {"c:\\dos\\", true}, {"C:\\dos", true},
      {"C:\\dos\\sub", true},  {"C:\\.config", true},  {"C:\\dos\\readme.txt", false},
      {"C:\\missing", false},  {"Q:\\", false},        {"A:\\", false},     {"A:\\dos", false},
      {"E:\\", true},          {"", false},
  };
  // A bare "C:" counts as its root, and a closing backslash makes no difference. A file, an
  // unknown drive, a drive without a disk and an empty text are all no directory.
  for (const auto& row : table) EXPECT_EQ(DirectoryExists(row.path), row.exists) << row.path;
  // "sub" is now found relative to C:\dos.
  sys_->ChDir("C:\\dos");
  EXPECT_TRUE(DirectoryExists("sub")) << "a path without a drive needs only the search";
}

TEST_F(FileHelpersTest, DriveReadyOnAnEmptyDiskRestoresTheCurrentDirectory) {
  sys_->ChDir("C:\\dos\\sub");
  // The argument counts from A: as 0, so E: is 4 and 30 lies past Z:, which is 25. In GetDir
  // below, 0 means the current drive instead.
  EXPECT_TRUE(DriveReady('E' - 'A'));
  EXPECT_FALSE(DriveReady(0));
  EXPECT_FALSE(DriveReady(30));
  EXPECT_EQ(sys_->GetDir(0), "C:\\dos\\sub");
}

TEST_F(FileHelpersTest, FileQueries) {
  c_.SetTime("dos/readme.txt", 1700000000);
  EXPECT_EQ(GetFileSize("C:\\dos\\readme.txt"), 8);
  sys_->ChDir("C:\\dos");
  EXPECT_EQ(GetFileSize("readme.txt"), 8);
  // -1 keeps a missing file apart from an empty one, whose size is 0.
  EXPECT_EQ(GetFileSize("C:\\dos\\none.txt"), -1);
  EXPECT_EQ(GetFileSize("Q:\\x"), -1);
  EXPECT_NEAR(FileDateTime("C:\\dos\\readme.txt"), dos::DateTimeFromUnix(1700000000), 1e-9);
  EXPECT_EQ(FileDateTime("C:\\dos\\none.txt"), 0);
  EXPECT_TRUE(HasAttr("C:\\dos\\readme.txt", dos::faArchive));
  // Every bit of the mask must be set: the archive bit is, the read-only bit is not, so the two
  // together fail.
  EXPECT_FALSE(HasAttr("C:\\dos\\readme.txt", dos::faArchive | dos::faReadOnly));
  EXPECT_TRUE(HasAttr("C:\\dos", dos::faDirectory));
  // No bits are asked for, which any existing file would satisfy, so only the missing file can
  // make this false.
  EXPECT_FALSE(HasAttr("C:\\dos\\none.txt", 0)) << "a missing file has no attributes at all";
}

TEST(FloppyDrives, AnEmptyFormattedDiskIsADirectoryAndNoDiskIsNone) {
  hvtest::TempDir dir;
  const std::string image = dir / "empty.img";
  ASSERT_TRUE(hvtest::MakeImage(image, 1440));
  dos::DriveTable t = hvtest::TableWithC(dir.Path());
  t.Add({'A', dos::DriveKind::Floppy, "", 4, image, false});
  t.Add({'B', dos::DriveKind::Floppy, "", 4, "", false});
  dos::ScopedDosSystem sys(std::move(t));
  hvtest::ModalScript noQuestions;
  // The root of a newly formatted disk has no entries, not even "." and "..", so a search finding
  // nothing does not tell it from a missing disk.
  EXPECT_TRUE(DirectoryExists("A:\\"));
  EXPECT_TRUE(DriveReady(0));
  EXPECT_FALSE(DirectoryExists("B:\\"));
  EXPECT_FALSE(DriveReady(1));
  EXPECT_EQ(sys->GetDir(0), "C:\\") << "the empty-disk test changes back";
}

TEST(NamesLists, NextNameWalksEntriesToTheEnd) {
  const std::string list = "a.txt [dir] b.doc ";
  std::size_t cursor = 0;
  std::string name;
  std::vector<std::string> names;
  // The cursor carries the position from call to call and must start at 0; an empty name marks the
  // end.
  for (NextName(name, list, cursor); !name.empty(); NextName(name, list, cursor)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "[dir]", "b.doc"}));
  cursor = 0;
  NextName(name, "a.txt ", cursor);
  EXPECT_EQ(name, "a.txt");
  NextName(name, "a.txt ", cursor);
  EXPECT_EQ(name, "");
  cursor = 0;
  NextName(name, "last", cursor);
  EXPECT_EQ(name, "last") << "an entry without its space runs to the end";
}

TEST(NamesLists, BracketsAndSpaces) {
  EXPECT_EQ(StripBrackets("[a]"), "a");
  EXPECT_EQ(StripBrackets("[windows]"), "windows");
  EXPECT_EQ(StripBrackets("C:"), "");
  // The text runs from the opening bracket to the first closing one; without brackets, as in "C:",
  // nothing is left.
  EXPECT_EQ(StripBrackets("[a]b]"), "a");
  std::string t = "[a] [b] c";
  RemoveBrackets(t);
  EXPECT_EQ(t, "a b c");
  std::string s = " . t x t ";
  RemoveSpaces(s);
  EXPECT_EQ(s, ".txt");
}

TEST(Formatting, InsertThousandsAndPathLevel) {
  const std::pair<const char*, const char*> groups[] = {
      {"", ""}, {"7", "7"}, {"999", "999"}, {"1000", "1,000"}, {"123456", "123,456"}, {"1234567", "1,234,567"}};
  for (const auto& [in, out] : groups) EXPECT_EQ(InsertThousands(in), out) << in;
  // The root is level 1, with or without its backslash. Deeper down a closing backslash counts as
  // one more level, so "C:\dos\" gives 3, the same as "C:\dos\sub".
  const std::pair<const char*, int> levels[] = {{"C:\\", 1}, {"C:", 1}, {"C:\\dos", 2}, {"C:\\dos\\", 3},
                                                {"C:\\dos\\sub", 3}};
  for (const auto& [in, out] : levels) EXPECT_EQ(PathLevel(in), out) << in;
}

TEST(Formatting, TextPixelWidthAddsTheCharacterWidths) {
  QFont font;
  font.setPixelSize(11);
  const QFontMetrics m(font);
  // Single widths are added up, so kerning between the two letters does not count and the sum can
  // differ from the width of the drawn text.
  EXPECT_EQ(TextPixelWidth("Wi", font), m.horizontalAdvance(QChar('W')) + m.horizontalAdvance(QChar('i')));
  EXPECT_EQ(TextPixelWidth("", font), 0);
}

TEST(Allocation, FailureShowsTheLowMemoryWarning) {
  hvtest::ModalScript script;
  // The warning is modal, so its answer must be queued before the allocation fails.
  script.Answer(vcl::mrOk);
  // Half the address range is more than any allocator can supply, so the failure is certain.
  char* p = SafeGetMem(SIZE_MAX / 2);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].text, "Not enough memory\nRecommend closing the application");
  EXPECT_EQ(script.Asked()[0].type, vcl::mtWarning);
  char* q = SafeGetMem(16);
  ASSERT_NE(q, nullptr);
  SafeFreeMem(q);
  EXPECT_EQ(SafeStrNew("text"), "text");
}

}  // namespace

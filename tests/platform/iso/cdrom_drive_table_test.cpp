// "X: cdrom IMAGE" in drives.conf: the letter is a CD-ROM drive on the
// image, through the DOS services and through hvtool's verbs on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "iso_fixture.h"
#include "platform/dos/attributes.h"
#include "platform/dos/dos_system.h"

namespace {

// Builds a small disc image, a host directory for C: and a drives.conf that puts the image on E:.
// The tests load that table in-process, and the derived fixture hands the same one to hvtool.
class CdromDriveTable : public ::testing::Test {
 protected:
  CdromDriveTable() {
    t_.WriteFile("src/readme.txt", "on the disc");
    t_.WriteFile("src/docs/Guide Book.txt", std::string(20000, 'g'));
    // A name the host allows but a DOS path can't hold: the drive shows ":" as |3A and "\" as |5C,
    // while copies to the host must get the stored name back.
    t_.WriteFile("src/docs/a:b\\c.txt", "escaped");
    // EXPECT, since gtest's ASSERT macros return from the function and can't be used in a
    // constructor.
    EXPECT_TRUE(hvtest::MakeIso(t_ / "src", image_, {"-J", "-R", "-V", "MANUALS"}));
    t_.MakeDir("c");
    t_.WriteFile("config/holmvale/drives.conf", "C: fixed " + t_.Path() + "/c\nE: cdrom " + image_ + "\n");
  }
  // Must stay declared before image_, whose initializer uses it.
  hvtest::TempDir t_;
  std::string image_ = t_ / "manuals.iso";
};

TEST_F(CdromDriveTable, TheTableTellsImagesFromMountedDirectories) {
  // D: names a directory that exists and becomes a host root. F: names nothing on the host, yet
  // still counts as an image.
  const std::string text = "D: cdrom " + t_.Path() + "\nE: cdrom " + image_ + "\nF: cdrom /nowhere/taken out.ISO\n";
  const std::vector<dos::DriveConfig> configs = dos::DriveTable::ParseTable(text);
  ASSERT_EQ(configs.size(), 3u);
  EXPECT_EQ(configs[0].hostRoot, t_.Path());
  EXPECT_EQ(configs[0].image, "");
  EXPECT_EQ(configs[1].image, image_);
  EXPECT_EQ(configs[1].hostRoot, "");
  EXPECT_EQ(configs[2].image, "/nowhere/taken out.ISO");
  EXPECT_NE(dos::DriveTable::FormatTable(configs).find(text), std::string::npos);
  // A drive on an image holds no host path: nothing on the host maps to it.
  dos::DriveTable table;
  for (const dos::DriveConfig& c : configs) table.Add(c);
  dos::RelPath inside;
  // The image file lies inside the directory that D: stands for, so a path below it belongs to D:
  // and not to E:.
  EXPECT_EQ(table.DriveForHostPath(image_ + "/readme.txt", inside)->Letter(), 'D');
  EXPECT_EQ(table.DriveForHostPath("/etc/passwd", inside), nullptr);
  // An image that is missing doesn't keep its drive out of the table; the drive is there but not
  // ready.
  EXPECT_FALSE(table.FindLetter('F')->Fs().Ready());
}

TEST_F(CdromDriveTable, DosServicesReadTheDisc) {
  dos::ScopedDosSystem sys(dos::DriveTable::Load(t_ / "config/holmvale"));
  // Drive numbers differ by call: here A: is 0, so E: is 4, while DiskFree and DiskSize below
  // count A: as 1 and take 5.
  EXPECT_TRUE(sys->IsCDROM(4));
  EXPECT_EQ(sys->DriveType(4), 4);  // as MSCDEX drives report
  dos::TSearchRec rec;
  std::set<std::string> names;
  for (int r = sys->FindFirst("E:\\docs\\*.*", dos::faAnyFile, rec); r == 0; r = sys->FindNext(rec))
    names.insert(rec.Name);
  sys->FindClose(rec);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "Guide Book.txt", "a|3Ab|5Cc.txt"}));
  std::unique_ptr<dos::FileStream> f = sys->Open("E:\\docs\\a|3Ab|5Cc.txt", dos::OpenMode::Read);
  char buf[16];
  // Read fills buf and returns 7 before the string is built from both.
  EXPECT_EQ(std::string(buf, f->Read(buf, sizeof buf)), "escaped");
  EXPECT_EQ(sys->DiskFree(5), 0);
  EXPECT_EQ(sys->DiskSize(5), std::int64_t(std::filesystem::file_size(image_)));
  EXPECT_TRUE(sys->GetAttr("E:\\readme.txt") & dos::faReadOnly);
  EXPECT_THROW(sys->MkDir("E:\\new"), dos::EInOutError);
  EXPECT_THROW(sys->DeleteFile("E:\\readme.txt"), dos::EInOutError);
  sys->ChDir("E:\\docs");
  // 0 asks for the current drive, so ChDir with a drive letter has to switch to E: as well as set
  // its directory.
  EXPECT_EQ(sys->GetDir(0), "E:\\docs");
}

// hvtool's verbs on the drive, with the table of a private config dir.
class HvtoolOnCdrom : public CdromDriveTable {
 protected:
  // Runs the built hvtool with XDG_CONFIG_HOME pointing at the fixture's config directory, which
  // the child process inherits. The variable is put back afterwards so that later tests in this
  // process see the user's own setting.
  hvtest::ProgramResult Hvtool(std::vector<std::string> args) {
    const char* bin = std::getenv("HV_BIN_DIR");
    args.insert(args.begin(), std::string(bin ? bin : "bin") + "/hvtool");
    const char* was = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the pointer getenv gave. After that, was is only
    // tested for null, which tells an unset variable from an empty one.
    const std::string saved = was ? was : "";
    ::setenv("XDG_CONFIG_HOME", (t_ / "config").c_str(), 1);
    hvtest::ProgramResult r = hvtest::RunProgram(args);
    if (was)
      ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    return r;
  }
};

TEST_F(HvtoolOnCdrom, ListSearchAndCopyFromTheDisc) {
  hvtest::ProgramResult r = Hvtool({"list", "E:\\docs"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // list writes the blank as %20; search, below, prints the name plain.
  EXPECT_NE(r.output.find("Guide%20Book.txt"), std::string::npos) << r.output;
  r = Hvtool({"search", "E:\\", "*.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("E:\\docs\\Guide Book.txt"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("E:\\readme.txt"), std::string::npos) << r.output;
  t_.MakeDir("c/dest");
  r = Hvtool({"copy", "--yes", "E:\\docs", t_ / "c/dest"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(hvtest::ReadFile(t_ / "c/dest/docs/Guide Book.txt"), std::string(20000, 'g'));
  // The copy carries the stored name, not the |3A and |5C form the drive shows.
  EXPECT_EQ(hvtest::ReadFile(t_ / "c/dest/docs/a:b\\c.txt"), "escaped");
  // Onto the disc: refused, the image as it was.
  const std::string before = hvtest::ReadFile(image_);
  r = Hvtool({"copy", "--yes", t_ / "c/dest/docs", "E:\\"});
  EXPECT_NE(r.exitCode, 0) << r.output;
  EXPECT_EQ(hvtest::ReadFile(image_), before);
}

TEST_F(HvtoolOnCdrom, IsoVerbListsAndGetsByStoredNames) {
  // The iso verb takes the image's path and names divided by "/", with no drive letter or drive
  // table involved.
  hvtest::ProgramResult r = Hvtool({"iso", image_, "ls", "docs"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The blank before and the line end after pin the name as the unescaped last column.
  EXPECT_NE(r.output.find(" Guide Book.txt\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("a:b\\c.txt"), std::string::npos) << r.output;
  r = Hvtool({"iso", image_, "get", "docs/Guide Book.txt", t_ / "got.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(hvtest::ReadFile(t_ / "got.txt"), std::string(20000, 'g'));
  r = Hvtool({"iso", image_, "get", "docs", t_ / "dir.txt"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("docs is no file"), std::string::npos) << r.output;
  // The descriptors start at byte 16 * 2048 = 32768, so 40000 zero bytes reach past the first one;
  // the complaint must be about what is missing there, not about the length.
  t_.WriteFile("not-a-disc.iso", std::string(40000, '\0'));
  r = Hvtool({"iso", t_ / "not-a-disc.iso", "ls"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("no ISO 9660 primary volume descriptor"), std::string::npos) << r.output;
}

}  // namespace

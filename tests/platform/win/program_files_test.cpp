/*
 * Lays out small installation trees and checks where data files and helper programs are looked up
 * from the program's directory. That directory is a setting outside the fixture, so a test sets it
 * before it asks for a path.
 */
#include "platform/win/program_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/system_info.h"
#include "support/temp_dir.h"

namespace {

// A prefix with the programs in bin/ and the files laid out as a case
// says; the program runs from bin/.
class ProgramFilesTest : public ::testing::Test {
 protected:
  // The setting outlives the fixture, so the destructor sets it again rather than leave a later
  // test with a path into a deleted tree.
  ProgramFilesTest() { win::SetProgramDirectory(prefix_ / "bin"); }
  ~ProgramFilesTest() override { win::SetProgramDirectory(""); }

  void Lay(const std::vector<std::string>& files) const {
    prefix_.WriteFile("bin/holmvale", "");
    for (const auto& f : files) prefix_.WriteFile(f, "");
  }

  hvtest::TempDir prefix_;
};

struct FileCase {
  std::vector<std::string> files;
  const char* found;  // under the prefix
};

TEST_F(ProgramFilesTest, AFileBesideTheProgramComesFirstThenTheInstalledDataDirectory) {
  // The last two rows show that libexec is not searched for data, and that a file found nowhere
  // still gives the path beside the program.
  const FileCase cases[] = {
      {{"bin/Holmvale.hlp", "share/holmvale/Holmvale.hlp"}, "bin/Holmvale.hlp"},
      {{"share/holmvale/Holmvale.hlp"}, "share/holmvale/Holmvale.hlp"},
      {{"libexec/holmvale/Holmvale.hlp"}, "bin/Holmvale.hlp"},
      {{}, "bin/Holmvale.hlp"},
  };
  for (const auto& c : cases) {
    hvtest::TempDir fresh;
    win::SetProgramDirectory(fresh / "bin");
    for (const auto& f : c.files) fresh.WriteFile(f, "");
    EXPECT_EQ(win::ProgramFile("Holmvale.hlp"), fresh / c.found) << c.found;
  }
}

TEST_F(ProgramFilesTest, AHelperProgramIsBesideTheProgramOrInTheInstalledHelperDirectory) {
  // The copy under share is a decoy: a helper must not be taken from the data directory.
  Lay({"libexec/holmvale/hvtool-full", "share/holmvale/hvtool-full"});
  EXPECT_EQ(win::ProgramHelper("hvtool-full"), prefix_ / "libexec/holmvale/hvtool-full");
  prefix_.WriteFile("bin/hvtool-full", "");
  EXPECT_EQ(win::ProgramHelper("hvtool-full"), prefix_ / "bin/hvtool-full");
}

TEST_F(ProgramFilesTest, ThePrefixIsAnInstalledOneWhenItHasTheDataDirectory) {
  Lay({"bin/Holmvale.hlp"});
  EXPECT_FALSE(win::RunsFromInstalledPrefix()) << "a build tree or a directory the installer filled";
  Lay({"share/holmvale/Holmvale.hlp"});
  EXPECT_TRUE(win::RunsFromInstalledPrefix());
}

}  // namespace

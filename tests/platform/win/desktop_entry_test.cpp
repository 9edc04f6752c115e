/*
 * Checks the desktop entry writer from both ends: command lines turned into Exec values must parse
 * back to the same arguments, input that an entry cannot hold must be refused, and whole entries
 * must pass desktop-file-validate. The round trip and the validator run share one table of
 * commands, so a row added there is tried both ways.
 */
#include "platform/win/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/desktop_exec.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

using Argv = std::vector<std::string>;

// Rows here must be commands that ExecValue accepts, since the validator test dereferences its
// result unchecked.
const std::vector<Argv> kAwkwardCommands = {
    {"/opt/holmvale/holmvale"},
    {"/tmp/my apps/holmvale"},
    {"/tmp/$HOME/`id`/$(touch pwned)/x"},
    {"/tmp/100%/%f %u/x"},
    {"/tmp/a\"b'c/x"},
    {"/tmp/back\\slash\\\\two/x"},
    {"/tmp/tab\there/new\nline/cr\r/x"},
    {"/tmp/~;&|<>*?#()/x"},
    {"/tmp/ünïcödé/x"},
    {"xdg-open", "/tmp/a b/Holmvale.hlp"},
    {"xdg-open", ""},
    {"xdg-open", " lead and trail "},
};

TEST(DesktopEntryTest, ExecLinesGiveBackEveryArgumentExactly) {
  for (const Argv& argv : kAwkwardCommands) {
    const auto exec = win::ExecValue(argv);
    ASSERT_TRUE(exec) << argv[0];
    // An entry is read line by line, so a raw newline, as in the row with new\nline, would cut the
    // value short.
    EXPECT_EQ(exec->find('\n'), std::string::npos) << *exec;
    EXPECT_EQ(hvtest::ParseDesktopExec(*exec), argv) << *exec;
  }
}

TEST(DesktopEntryTest, RefusesWhatAnEntryCannotHold) {
  EXPECT_FALSE(win::ExecValue({}));
  EXPECT_FALSE(win::ExecValue({"/tmp/a=b/holmvale"})) << "no '=' in the program";
  EXPECT_TRUE(win::ExecValue({"xdg-open", "/tmp/a=b/help"})) << "an argument may hold one";
  EXPECT_FALSE(win::ExecValue({"/tmp/bell\a/x"}));
  EXPECT_FALSE(win::ExecValue({"/tmp/\xff\xfe/x"}));
  EXPECT_FALSE(win::DesktopStringValue("\xc0\xaf"));  // an overlong "/"
  // Readers drop blanks after the equals sign, so a leading space survives only as \s.
  EXPECT_EQ(win::DesktopStringValue(" Name"), "\\sName");
}

TEST(DesktopEntryTest, EntriesWithAwkwardCommandsPassTheValidator) {
  HV_REQUIRE(hvtest::HaveProgram("desktop-file-validate"), "desktop-file-validate is not installed");
  hvtest::TempDir dir;
  for (std::size_t i = 0; i < kAwkwardCommands.size(); ++i) {
    const std::string file = dir.WriteFile(
        "test-entry" + std::to_string(i) + ".desktop",
        win::DesktopEntryText({{"Type", "Application"},
                               {"Name", "Test"},
                               {"Exec", *win::ExecValue(kAwkwardCommands[i])},
                               {"Categories", "X-progman-test;"}}));
    const auto r = hvtest::RunProgram({"desktop-file-validate", file});
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }
}

}  // namespace

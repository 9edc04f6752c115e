// hvtool search: the engine's results on standard output, one per line and
// nothing else; counts and errors on standard error and in the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "support/hvtool.h"
#include "support/temp_dir.h"

namespace {

using hvtest::HvtoolPath;

// Sorting makes the comparison independent of the order in which results are found. Empty output
// gives an empty vector, which is what the "*.none" case expects.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(HvtoolSearch, PrintsTheResultsAloneOnStandardOutput) {
  hvtest::TempDir t;
  t.WriteFile("a/One.txt", "Some Text");
  t.WriteFile("a/b/two.TXT", "some text");
  t.WriteFile("a/b/three.dat", "other");
  // The default drive table maps the host's root to C:.
  const std::string dos = "C:" + [&] {
    // A host path such as /tmp/x becomes \tmp\x, to which the drive is prefixed.
    std::string p = t.Path();
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  }();
  // The args follow "search" and the start directory; expected must be in sorted order, as Lines
  // returns it.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"*.txt"}, {dos + "\\a\\One.txt", dos + "\\a\\b\\two.TXT"}},
      {{"*", "--text", "some text"}, {dos + "\\a\\One.txt", dos + "\\a\\b\\two.TXT"}},
      {{"*", "--text", "some text", "--case"}, {dos + "\\a\\b\\two.TXT"}},
      {{"*.none"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{HvtoolPath(), "search", t / "a"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // With false the captured output holds the result lines alone. The run after the loop leaves
    // it out and finds the count there too.
    const hvtest::ProgramResult r = hvtest::RunProgram(argv, false);
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    EXPECT_EQ(Lines(r.output), c.expected) << c.args[0];
  }
  const hvtest::ProgramResult all = hvtest::RunProgram({HvtoolPath(), "search", t / "a", "*.txt"});
  EXPECT_NE(all.output.find("2 found; Search Complete"), std::string::npos) << all.output;
}

TEST(HvtoolSearch, FailuresExitNonZeroWithNothingOnStandardOutput) {
  hvtest::TempDir t;
  // In turn: a start directory that does not exist, no pattern, --text without its value, and an
  // unknown option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {t / "missing", "*.*"}, {t.Path()}, {t.Path(), "*", "--text"}, {t.Path(), "*", "--bogus"}}) {
    std::vector<std::string> argv{HvtoolPath(), "search"};
    argv.insert(argv.end(), args.begin(), args.end());
    const hvtest::ProgramResult r = hvtest::RunProgram(argv, false);
    EXPECT_NE(r.exitCode, 0) << args.back();
    // Empty output matters to a script that reads the results: an error message must not pass for
    // a found path.
    EXPECT_EQ(r.output, "") << args.back();
  }
}

}  // namespace

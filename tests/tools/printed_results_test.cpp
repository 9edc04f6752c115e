// hvtool list and search print one result a line whatever its names hold,
// in a form that decodes back to the names; with -0 each result as it is,
// ended by NUL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos_path.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::string Hvtool() {
  const char* bin = std::getenv("HV_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/hvtool";
}

// The pieces of an output, each ended by `end`, sorted; a last piece
// without its end is kept as it is, so a test sees it.
std::vector<std::string> Pieces(const std::string& output, char end) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at; (at = output.find(end, from)) != std::string::npos; from = at + 1)
    pieces.push_back(output.substr(from, at - from));
  if (from < output.size()) pieces.push_back(output.substr(from) + "<no end>");
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

// A name of a printed result line with its |XX escapes decoded.
std::string Decoded(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '|' && i + 2 < name.size()) {
      out += char(std::stoi(name.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

class PrintedResults : public ::testing::Test {
 protected:
  PrintedResults() {
    for (const std::string& name : kNames) t_.WriteFile("d/" + name, "x");
    t_.WriteFile("d/sub\ndir/inner", "x");
    // A directory whose host name holds text that looks like an escape.
    t_.WriteFile("odd|0Adir/f", "x");
  }
  // The DOS path of the temp directory on the default table's C: (the host's root).
  std::string DosTemp() const {
    std::string p = t_.Path();
    std::replace(p.begin(), p.end(), '/', '\\');
    return "C:" + p;
  }
  hvtest::ProgramResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{Hvtool()};
    argv.insert(argv.end(), args.begin(), args.end());
    return hvtest::RunProgram(argv, false);
  }

  const std::vector<std::string> kNames = {"a\nb", "tab\tx", "cr\r", "pipe|x", "back\\slash",
                                           "sp ace", "bad\xff", "100%"};
  hvtest::TempDir t_;
};

TEST_F(PrintedResults, SearchResultsStayOneLineAndDecodeBackToTheNames) {
  const hvtest::ProgramResult lines = Run({"search", t_ / "d", "*"});
  ASSERT_EQ(lines.exitCode, 0);
  const std::vector<std::string> printed = Pieces(lines.output, '\n');
  std::vector<std::string> names;
  for (const std::string& line : printed) {
    ASSERT_EQ(line.rfind(DosTemp() + "\\d\\", 0), 0u) << line;
    EXPECT_EQ(line.find_first_of(std::string("\x01\x02\t\n\r\x7f", 6)), std::string::npos) << line;
    std::string rest = line.substr(DosTemp().size() + 3);
    for (std::size_t cut; (cut = rest.find('\\')) != std::string::npos;) rest = rest.substr(cut + 1);  // last component
    names.push_back(Decoded(rest));
  }
  std::vector<std::string> expected = kNames;
  expected.insert(expected.end(), {"sub\ndir", "inner"});
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_NE(std::find(printed.begin(), printed.end(), DosTemp() + "\\d\\back|5Cslash"), printed.end());
  EXPECT_NE(std::find(printed.begin(), printed.end(), DosTemp() + "\\d\\a|0Ab"), printed.end());

  // With -0 the results are the DOS paths as they are.
  const hvtest::ProgramResult raw = Run({"search", "-0", t_ / "d", "*"});
  ASSERT_EQ(raw.exitCode, 0);
  std::vector<std::string> expectedRaw;
  for (const std::string& name : kNames) expectedRaw.push_back(DosTemp() + "\\d\\" + dos::DosNameOfHost(name));
  expectedRaw.push_back(DosTemp() + "\\d\\sub\ndir");
  expectedRaw.push_back(DosTemp() + "\\d\\sub\ndir\\inner");
  std::sort(expectedRaw.begin(), expectedRaw.end());
  EXPECT_EQ(Pieces(raw.output, '\0'), expectedRaw);

  // A "|" typed in a DOS start path that begins no escape is printed as
  // one, so every "|" of a result line is an escape.
  const hvtest::ProgramResult typed = Run({"search", DosTemp() + "\\odd|0Adir", "*"});
  ASSERT_EQ(typed.exitCode, 0);
  EXPECT_EQ(typed.output, DosTemp() + "\\odd|7C0Adir\\f\n");
}

TEST_F(PrintedResults, ListEntriesStayOneLineAndMinusZeroGivesThemDecoded) {
  const hvtest::ProgramResult lines = Run({"list", t_ / "d"});
  ASSERT_EQ(lines.exitCode, 0);
  EXPECT_EQ(Pieces(lines.output, '\n'),
            (std::vector<std::string>{"100%25", "[sub%0Adir]", "a%0Ab", "back|5Cslash", "bad\xff", "cr%0D",
                                      "pipe|7Cx", "sp%20ace", "tab%09x"}));
  const hvtest::ProgramResult raw = Run({"list", t_ / "d", "-0"});
  ASSERT_EQ(raw.exitCode, 0);
  EXPECT_EQ(Pieces(raw.output, '\0'), (std::vector<std::string>{"100%", "[sub\ndir]", "a\nb", "back|5Cslash",
                                                                "bad\xff", "cr\r", "pipe|7Cx", "sp ace", "tab\tx"}));
}

TEST_F(PrintedResults, AnEmptySearchTextIsRefused) {
  const hvtest::ProgramResult r = hvtest::RunProgram({Hvtool(), "search", t_ / "d", "*", "--text", ""});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output, "hvtool: search: --text needs a text that is not empty\n");
}

}  // namespace

/*
 * Checks the reading of bracketed DDE command strings into names with argument lists, and the
 * quoting that lets an argument pass through such a string unchanged. Well-formed strings are
 * compared command by command, malformed ones must give no result, and quoting is proved by
 * reading its output back.
 */
#include "platform/win/dde_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Pairs and vectors compare with == and can be written as brace lists, which keeps the table below
// short.
Commands Flatten(const std::vector<win::DdeCommand>& parsed) {
  Commands out;
  for (const auto& c : parsed) out.emplace_back(c.name, c.args);
  return out;
}

// Blanks around a bare argument are dropped. Within quotes, commas and brackets are plain text and
// a doubled quote stands for one. "(,)" holds two arguments, while "[Reload]" and "[Reload()]"
// hold none.
TEST(DdeCommandsTest, ReadsWellFormedCommandStrings) {
  const struct {
    const char* text;
    Commands expected;
  } table[] = {
      {"[CreateGroup(Holmvale)]", {{"CreateGroup", {"Holmvale"}}}},
      {"[CreateGroup(Holmvale)][AddItem(C:\\my apps\\holmvale)][AddItem(C:\\my apps\\Holmvale.hlp)]",
       {{"CreateGroup", {"Holmvale"}},
        {"AddItem", {"C:\\my apps\\holmvale"}},
        {"AddItem", {"C:\\my apps\\Holmvale.hlp"}}}},
      {"[AddItem( C:\\x , Name )]", {{"AddItem", {"C:\\x", "Name"}}}},
      {"[AddItem(\"C:\\a,(b)]\\x\",\"He said \"\"hi\"\"\")]", {{"AddItem", {"C:\\a,(b)]\\x", "He said \"hi\""}}}},
      {"[AddItem(,)]", {{"AddItem", {"", ""}}}},
      {"[Reload][Reload()]", {{"Reload", {}}, {"Reload", {}}}},
  };
  for (const auto& row : table) {
    const auto parsed = win::ParseDdeCommands(row.text);
    ASSERT_TRUE(parsed) << row.text;
    EXPECT_EQ(Flatten(*parsed), row.expected) << row.text;
  }
}

// It is all or nothing: "[CreateGroup(x)]junk" starts with a good command, yet nothing is
// returned. Even a blank before or after the brackets is refused.
TEST(DdeCommandsTest, RefusesAnythingMalformed) {
  for (const char* text : {
           "",
           "CreateGroup(x)",
           "[CreateGroup(x)",
           "[CreateGroup(x)] ",
           " [CreateGroup(x)]",
           "[CreateGroup(x)]junk",
           "[Create Group(x)]",
           "[Create_Group(x)]",
           "[(x)]",
           "[CreateGroup(x))]",
           "[CreateGroup(x)(y)]",
           "[AddItem(a(b))]",
           "[AddItem(a]b)]",
           "[AddItem(a\"b)]",
           "[AddItem(\"a)]",
           "[AddItem(\"a\"b)]",
           "[AddItem(a,b]",
       })
    EXPECT_FALSE(win::ParseDdeCommands(text)) << text;
}

TEST(DdeCommandsTest, QuotedArgumentsReadBackExactlyAndPlainOnesStayBare) {
  // Each of these would be changed or refused if sent bare, apart from the first: " lead" would
  // lose its blank and "a,b" would split in two.
  for (const std::string arg : {"C:\\holmvale\\holmvale", "", " lead", "trail ", "a,b", "a(b)c", "say \"x\"", "[x]",
                                "C:\\$(touch x);`y` & 'q' 100%"}) {
    const std::string quoted = win::QuoteDdeArgument(arg);
    const auto parsed = win::ParseDdeCommands("[AddItem(" + quoted + ")]");
    ASSERT_TRUE(parsed) << quoted;
    // Checked before args[0] is read, and it catches a comma that escaped the quoting.
    ASSERT_EQ(parsed->at(0).args.size(), 1u) << quoted;
    EXPECT_EQ(parsed->at(0).args[0], arg) << quoted;
  }
  // An ordinary path goes as it is, so the command text is the plain format's.
  EXPECT_EQ(win::QuoteDdeArgument("C:\\my apps\\holmvale"), "C:\\my apps\\holmvale");
}

}  // namespace

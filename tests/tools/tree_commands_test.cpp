// hvtool's copy, move, delete, size and list on host paths: the window's
// engine from the command line, questions answered by --yes or --no, and
// an exit status that tells every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/hvtool.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

namespace fs = std::filesystem;

using hvtest::Hvtool;

class HvtoolTrees : public ::testing::Test {
 protected:
  HvtoolTrees() {
    t_.WriteFile("tree/plain.txt", "plain");
    t_.WriteFile("tree/x\\..\\..\\keep/inner.txt", "inner");
    t_.WriteFile("tree/a:b", "colon");
    t_.WriteFile("keep/k.txt", "bystander");
    t_.WriteFile("b", "sibling");
    t_.MakeDir("dest");
  }
  void ExpectBystanders() {
    EXPECT_EQ(hvtest::ReadFile(t_ / "keep/k.txt"), "bystander");
    EXPECT_EQ(hvtest::ReadFile(t_ / "b"), "sibling");
  }
  hvtest::TempDir t_;
};

TEST_F(HvtoolTrees, CopyAndMoveTreesAnsweringYes) {
  auto r = Hvtool({"copy", "--yes", t_ / "tree", t_ / "dest"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(hvtest::ReadFile(t_ / "dest/tree/x\\..\\..\\keep/inner.txt"), "inner");
  EXPECT_EQ(hvtest::ReadFile(t_ / "dest/tree/a:b"), "colon");
  // Copied again: the question about replacing the copy is answered too.
  r = Hvtool({"copy", "--yes", t_ / "tree", t_ / "dest"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Replace"), std::string::npos) << r.output;
  fs::remove_all(t_ / "dest/tree");
  r = Hvtool({"move", "--yes", t_ / "tree", t_ / "dest"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(t_ / "tree"));
  EXPECT_EQ(hvtest::ReadFile(t_ / "dest/tree/plain.txt"), "plain");
  ExpectBystanders();
}

TEST_F(HvtoolTrees, AQuestionLeftUnansweredOrAFailureExitsNonZero) {
  auto r = Hvtool({"copy", t_ / "tree", t_ / "dest"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_FALSE(fs::exists(t_ / "dest/tree"));
  r = Hvtool({"copy", "--yes", t_ / "tree/plain.txt", t_ / "missing/dir/x.txt"});
  EXPECT_NE(r.exitCode, 0) << r.output;
  r = Hvtool({"delete", "--yes", t_ / "nothing"});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  r = Hvtool({"copy", "--yes", t_ / "tree"});
  EXPECT_EQ(r.exitCode, 2) << r.output;
}

TEST_F(HvtoolTrees, DeleteAndSize) {
  auto r = Hvtool({"size", t_ / "tree"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "15\n");
  r = Hvtool({"delete", "--no", t_ / "tree"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::exists(t_ / "tree/plain.txt"));
  r = Hvtool({"delete", "--yes", t_ / "tree"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(t_ / "tree"));
  ExpectBystanders();
}

// The tree verbs run in hvtool itself, which loads no Qt library: the
// dynamic loader, asked to say every library it maps, names none.
TEST_F(HvtoolTrees, TheTreeVerbsLoadNoQtLibrary) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"size", t_ / "tree"}, {"copy", "--yes", t_ / "tree", t_ / "dest"}, {"delete", "--yes", t_ / "dest/tree"}}) {
    const auto r = Hvtool(args, {"env", "LD_DEBUG=libs"});
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.output;
    EXPECT_NE(r.output.find("libc.so"), std::string::npos) << "the loader reported its libraries";
    EXPECT_EQ(r.output.find("libQt"), std::string::npos) << args[0] << " loaded Qt";
  }
  EXPECT_FALSE(fs::exists(t_ / "dest/tree"));
}

TEST_F(HvtoolTrees, ListingAnUnreadableDirectorySaysAccessDenied) {
  // Permissions do not stop root: as root the listing runs as nobody.
  std::vector<std::string> asUser;
  if (::geteuid() == 0) {
    HV_REQUIRE(hvtest::HaveProgram("setpriv"), "setpriv (util-linux) runs the check as another user");
    asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    ::chmod(t_.Path().c_str(), 0755);
    // A build inside a directory closed to other users (a private temporary
    // clone) cannot be run as nobody at all.
    if (Hvtool({"list", t_.Path()}, asUser).exitCode == 127) GTEST_SKIP() << "the build is not open to other users";
  }
  t_.WriteFile("locked/secret.txt", "s");
  ::chmod((t_ / "locked").c_str(), 0);
  const auto r = Hvtool({"list", t_ / "locked"}, asUser);
  ::chmod((t_ / "locked").c_str(), 0755);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("access denied"), std::string::npos) << r.output;
  const auto readable = Hvtool({"list", t_.Path()}, asUser);
  EXPECT_EQ(readable.exitCode, 0) << readable.output;
}

}  // namespace

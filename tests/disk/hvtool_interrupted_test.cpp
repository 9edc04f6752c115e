// hvtool's format and diskcopy killed part-way (a test build of hvtool
// kills itself with SIGKILL after a chosen number of disk writes) or
// stopped by a file size limit: the destination is its old self, or,
// written in place, plainly unformatted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interrupted_fixture.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/require_tool.h"

namespace hvtest {
namespace {

std::string BinDir() {
  const char* bin = std::getenv("HV_BIN_DIR");
  return bin ? bin : ".";
}

class HvtoolInterruptedTest : public InterruptedDiskTest {
 protected:
  struct Verb {
    std::string name;
    std::vector<std::string> args;  // after the program; the destination last but for format's options
    int writes;                     // disk writes of a whole run
  };
  std::vector<Verb> Verbs(const std::string& dest) const {
    // diskcopy: the destination check writes once, then 160 tracks;
    // format: 160 tracks and the system area in two writes.
    return {{"diskcopy", {"diskcopy", source_, dest}, 161},
            {"format", {"format", dest, "--type", "4", "--label", "NEW"}, 162}};
  }
  static ProgramResult Run(const std::string& program, std::vector<std::string> args,
                           std::vector<std::string> before = {}) {
    args.insert(args.begin(), program);
    args.insert(args.begin(), before.begin(), before.end());
    return RunProgram(args);
  }
};

TEST_F(HvtoolInterruptedTest, AKilledFormatOrCopyNeverLeavesAWholeLookingDisk) {
  const std::string killable = BinDir() + "/../tests/hvtool-killable";
  for (const bool inPlace : {false, true}) {
    for (const Verb& verb : Verbs(dir_ / "dst.img")) {
      for (int point = 1; point <= verb.writes; point += verb.writes / 20) {
        const std::string which = verb.name + (inPlace ? " in place" : "") + " killed after write " +
                                  std::to_string(point);
        const std::string dest = Destination("dst.img", inPlace);
        ScopedEnv env;
        env.Set("HV_TEST_KILL_AFTER_WRITES", std::to_string(point));
        const ProgramResult r = Run(killable, verb.args);
        EXPECT_EQ(r.exitCode, -1) << which << ": " << r.output;  // killed by the signal
        ExpectOldOrUnformatted(dest, inPlace, "", which);
        // A kill may leave the scratch image, beside the destination and named for it.
        for (const std::string& scratch : ScratchFiles()) {
          EXPECT_EQ(scratch.rfind("dst.img.incomplete-", 0), 0u) << scratch;
          std::filesystem::remove(dir_ / scratch);
        }
      }
      // Not killed, the same run completes.
      const std::string dest = Destination("dst.img", inPlace);
      const ProgramResult r = Run(killable, verb.args);
      EXPECT_EQ(r.exitCode, 0) << verb.name << ": " << r.output;
      EXPECT_EQ(FsckFindings(dest), std::vector<std::string>{}) << verb.name;
      if (verb.name == "diskcopy") {
        EXPECT_TRUE(ReadFile(dest) == ReadFile(source_));
      }
      EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    }
  }
}

TEST_F(HvtoolInterruptedTest, AFileSizeLimitEndsFormatAndCopyWithAMessage) {
  HV_REQUIRE(HaveProgram("prlimit"), "prlimit is needed to limit the child's file size");
  // Less than a disk: the scratch image cannot be written whole.
  const std::vector<std::string> limited{"prlimit", "--fsize=700000", "--"};
  const std::string hvtool = BinDir() + "/hvtool";
  for (const Verb& verb : Verbs(dir_ / "dst.img")) {
    const std::string dest = Destination("dst.img", false);
    const ProgramResult r = Run(hvtool, verb.args, limited);
    EXPECT_EQ(r.exitCode, 1) << verb.name << ": " << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(kUnchanged), std::string::npos) << r.output;
    EXPECT_TRUE(ReadFile(dest) == oldDisk_) << verb.name;
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << verb.name;
  }
  // A new image that cannot be made whole is not left behind.
  const ProgramResult r = Run(hvtool, {"format", dir_ / "new.img", "--type", "4"}, limited);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
  EXPECT_FALSE(Exists(dir_ / "new.img"));
}

}  // namespace
}  // namespace hvtest

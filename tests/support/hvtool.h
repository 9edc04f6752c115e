#pragma once
// The built hvtool (HV_BIN_DIR, set by the test runner) and a run of it.
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace hvtest {

inline std::string HvtoolPath() {
  const char* bin = std::getenv("HV_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/hvtool";
}

// Runs hvtool with args, after the words of runAs (a program that runs it
// as another user) when given; standard error joins the output.
inline ProgramResult Hvtool(std::vector<std::string> args, const std::vector<std::string>& runAs = {}) {
  args.insert(args.begin(), HvtoolPath());
  args.insert(args.begin(), runAs.begin(), runAs.end());
  return RunProgram(args);
}

}  // namespace hvtest

#pragma once
#include <string>
#include <vector>

// hvtool's commands register themselves with HVTOOL_COMMAND in their own
// files; main dispatches on the first argument.
namespace hvtool {

using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
};

bool Register(const Command& c);
const std::vector<Command>& Commands();

// Prints the message to stderr and returns the exit code for a usage error.
int UsageError(const std::string& message);

}  // namespace hvtool

#define HVTOOL_CONCAT2(a, b) a##b
#define HVTOOL_CONCAT(a, b) HVTOOL_CONCAT2(a, b)
#define HVTOOL_COMMAND(name, usage, fn) \
  static const bool HVTOOL_CONCAT(hvtool_registered_, __LINE__) = ::hvtool::Register({name, usage, fn})

#pragma once
#include <optional>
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

// A path argument as a DOS path: "X:..." or a path with a backslash is one
// already; anything else is a host path, mapped through the drive table
// (nothing when no drive holds it).
std::optional<std::string> DosPathArgument(const std::string& arg);

}  // namespace hvtool

#define HVTOOL_CONCAT2(a, b) a##b
#define HVTOOL_CONCAT(a, b) HVTOOL_CONCAT2(a, b)
#define HVTOOL_COMMAND(name, usage, fn) \
  static const bool HVTOOL_CONCAT(hvtool_registered_, __LINE__) = ::hvtool::Register({name, usage, fn})

// The verbs' registry and the argument helpers every verb uses.
#include "command.h"

#include <cstdio>
#include <filesystem>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"

namespace hvtool {

// The list is a local static, built on first use, so HVTOOL_COMMAND initializers in other files
// can register in whatever order they run.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

bool Register(const Command& c) {
  Registry().push_back(c);
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "hvtool: %s\n", message.c_str());
  return 2;
}

std::optional<std::string> DosPathArgument(const std::string& arg) {
  if (dos::DriveIndexOf(arg) >= 0 || arg.find('\\') != std::string::npos) return arg;
  // Normalizing is purely textual: from /tmp, "a/../b" becomes /tmp/b even if a is a symbolic
  // link.
  return dos::System().DosPathOfHost(std::filesystem::absolute(arg).lexically_normal().string());
}

}  // namespace hvtool

// hvtool: a command-line driver over the program's core for checks and
// benchmarks. Host paths are mapped through the default drive table.
//
// Built twice: hvtool-full has every verb; hvtool (HVTOOL_FULL_TOOL set)
// has only the verbs that need no window, links no Qt, and runs
// hvtool-full for anything else.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/win/program_files.h"

namespace hvtool {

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
  return dos::System().DosPathOfHost(std::filesystem::absolute(arg).lexically_normal().string());
}

}  // namespace hvtool

#ifdef HVTOOL_FULL_TOOL
namespace {

// hvtool-full lies beside hvtool in the build tree, in the helper directory
// once installed.
[[noreturn]] void RunFullTool(char** argv) {
  const std::string full = win::ProgramHelper(HVTOOL_FULL_TOOL);
  ::execv(full.c_str(), argv);
  std::perror(full.c_str());
  std::_Exit(127);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  // Past a file size limit a write fails (EFBIG) and the command reports
  // it, rather than the process dying of the signal with its work half done.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    for (const auto& c : hvtool::Commands()) {
      if (args[0] != c.name) continue;
      if (args.size() == 2 && args[1] == "--help") {
        std::printf("usage: hvtool %s %s\n", c.name, c.usage);
        return 0;
      }
      try {
        return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "hvtool %s: %s\n", c.name, e.what());
        return 1;
      }
    }
  }
#ifdef HVTOOL_FULL_TOOL
  RunFullTool(argv);
#endif
  std::fprintf(stderr, "usage: hvtool COMMAND ...\n");
  for (const auto& c : hvtool::Commands()) std::fprintf(stderr, "  hvtool %s %s\n", c.name, c.usage);
  return 2;
}

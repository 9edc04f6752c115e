// hvtool: a command-line driver over the program's core for checks and
// benchmarks. Host paths are mapped through the default drive table.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "platform/dos/dos_system.h"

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
  if ((arg.size() >= 2 && arg[1] == ':') || arg.find('\\') != std::string::npos) return arg;
  return dos::System().DosPathOfHost(std::filesystem::absolute(arg).lexically_normal().string());
}

}  // namespace hvtool

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    for (const auto& c : hvtool::Commands()) {
      if (args[0] != c.name) continue;
      try {
        return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "hvtool %s: %s\n", c.name, e.what());
        return 1;
      }
    }
  }
#ifdef HVTOOL_FORWARD_TO
  // A verb this program does not have: the full hvtool beside it runs it.
  std::error_code ec;
  const std::string full = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / HVTOOL_FORWARD_TO).string();
  if (!ec) {
    argv[0] = const_cast<char*>(full.c_str());
    ::execv(full.c_str(), argv);
  }
#endif
  std::fprintf(stderr, "usage: hvtool COMMAND ...\n");
  for (const auto& c : hvtool::Commands()) std::fprintf(stderr, "  hvtool %s %s\n", c.name, c.usage);
  return 2;
}

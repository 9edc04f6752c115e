// hvtool: the command line of the file manager's core: its file operations,
// directory lists, search, disks and FAT images. Host paths are mapped
// through the default drive table. It links no Qt.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command.h"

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
  std::fprintf(stderr, "usage: hvtool COMMAND ...\n");
  for (const auto& c : hvtool::Commands()) std::fprintf(stderr, "  hvtool %s %s\n", c.name, c.usage);
  return 2;
}

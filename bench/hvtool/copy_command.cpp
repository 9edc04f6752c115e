// hvtool copy SRC DST
// Copies one file with the transfer engine's CopyFile: the same chunked
// loop, with events processed between chunks, that a drop runs. SRC and DST
// are host paths (mapped through the drive table) or DOS paths; DST may be
// a directory.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "fileops/FileCopy.h"
#include "platform/dos/dos_system.h"

namespace {

// "X:..." or a path with a backslash is a DOS path; anything else a host path.
std::optional<std::string> DosPath(const std::string& arg) {
  if ((arg.size() >= 2 && arg[1] == ':') || arg.find('\\') != std::string::npos) return arg;
  return dos::System().DosPathOfHost(std::filesystem::absolute(arg).lexically_normal().string());
}

int CopyCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return hvtool::UsageError("usage: copy SRC DST");
  const std::optional<std::string> src = DosPath(args[0]), dst = DosPath(args[1]);
  if (!src || !dst) {
    std::fprintf(stderr, "hvtool copy: no drive holds %s\n", (!src ? args[0] : args[1]).c_str());
    return 1;
  }
  // The copy processes events between chunks, as it does in the program.
  std::unique_ptr<QCoreApplication> app;
  int argc = 1;
  char name[] = "hvtool";
  char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  CopyFile(*src, *dst);
  return 0;
}

}  // namespace

HVTOOL_COMMAND("copy", "SRC DST", CopyCommand);

// hvtool detect IMAGE [--type N]: the disk class DetectDisk picks for the
// image in drive A: of BIOS drive type N (by default the type whose own
// format has the image's size).
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "image_argument.h"
#include "disk/disk.h"
#include "image_drive_type.h"
#include "platform/dos/dos_system.h"

namespace {

int Detect(const std::vector<std::string>& args) {
  if (args.empty() || (args.size() != 1 && args.size() != 3) || (args.size() == 3 && args[1] != "--type"))
    return hvtool::UsageError("usage: detect IMAGE [--type N]");
  if (hvtool::NamesPartition(args[0])) {
    std::fprintf(stderr, "hvtool detect: %s names a partition; only floppy images are detected.\n", args[0].c_str());
    return 1;
  }
  const int type = args.size() == 3 ? std::stoi(args[2]) : hvtool::DefaultDriveType(args[0]);
  dos::DriveTable table;
  table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", type, args[0], false});
  dos::ScopedDosSystem system(std::move(table));
  try {
    std::printf("%s\n", DiskClassName(DetectDisk(0).get()));
  } catch (const dos::EInOutError&) {
    std::printf("none\n");
  }
  return 0;
}

HVTOOL_COMMAND("detect", "IMAGE [--type N]", Detect);

}  // namespace

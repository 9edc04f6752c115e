// hvtool mkimage IMAGE --size SIZE --fat 16|32 [--label L]: makes a new,
// empty hard-disk image of SIZE bytes (K, M, G or T suffix) with one MBR
// partition from 1 MiB on, formatted FAT16 or FAT32, as emulators take
// it. The image must not exist; a failure leaves none. Needs no window.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "disk/new_disk_image.h"

namespace {

int MkImage(const std::vector<std::string>& args) {
  const char* usage = "usage: mkimage IMAGE --size SIZE --fat 16|32 [--label L]";
  NewDiskImageRequest request;
  std::optional<std::uint64_t> size;
  std::string fat;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool valued = i + 1 < args.size();
    if (args[i] == "--size" && valued) {
      size = ParseImageSize(args[++i]);
      if (!size) return hvtool::UsageError("mkimage: the size " + args[i] +
                                           " is not a number of bytes with an optional K, M, G or T suffix");
    } else if (args[i] == "--fat" && valued) {
      fat = args[++i];
    } else if (args[i] == "--label" && valued) {
      request.label = args[++i];
    } else if (request.path.empty() && args[i].rfind("--", 0) != 0) {
      request.path = args[i];
    } else {
      return hvtool::UsageError(usage);
    }
  }
  if (request.path.empty() || !size || (fat != "16" && fat != "32")) return hvtool::UsageError(usage);
  request.bytes = *size;
  request.fatBits = fat == "16" ? 16 : 32;
  if (const std::string failed = MakeNewDiskImage(request); !failed.empty()) {
    std::fprintf(stderr, "hvtool mkimage: %s\n", failed.c_str());
    return 1;
  }
  return 0;
}

HVTOOL_COMMAND("mkimage", "IMAGE --size SIZE --fat 16|32 [--label L]", MkImage);

}  // namespace

// libFuzzer target for the ISO 9660 reader: any bytes as a CD-ROM image.
// Opening the volume, walking every directory (links followed by path),
// and reading every file must end in results or iso::Error, never in a
// crash, a hang or a read outside the image (the address sanitizer and
// the image's own bounds see to the last).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/iso/iso_error.h"
#include "platform/iso/iso_volume.h"

namespace {

void Walk(iso::Volume& volume, const iso::Node& dir, std::vector<std::string>& path, int& budget) {
  if (path.size() > 12) return;
  std::vector<iso::Node> children;
  try {
    children = volume.Children(dir, "")->entries;
  } catch (const iso::Error&) {
    return;
  }
  for (const iso::Node& n : children) {
    if (--budget < 0) return;
    path.push_back(n.name);
    try {
      // Resolving by path runs the loop checks and follows links.
      const std::optional<iso::Node> found = volume.Resolve(path, true);
      if (found && found->kind == iso::NodeKind::kDirectory) {
        Walk(volume, *found, path, budget);
      } else if (found && found->kind == iso::NodeKind::kFile) {
        std::vector<std::uint8_t> buf(4096);
        for (std::uint64_t at = 0; at < found->size && at < (1u << 20); at += buf.size())
          if (volume.Read(*found, at, buf.data(), buf.size(), "f") == 0) break;
      }
    } catch (const iso::Error&) {
    }
    path.pop_back();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("iso-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != ssize_t(size)) {
    ::close(fd);
    return 0;
  }
  try {
    iso::Volume volume("/proc/self/fd/" + std::to_string(fd));
    volume.Label();
    std::vector<std::string> path;
    int budget = 300;
    Walk(volume, volume.Root(), path, budget);
    volume.Problems();
  } catch (const iso::Error&) {
  }
  ::close(fd);
  return 0;
}

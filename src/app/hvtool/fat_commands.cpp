// hvtool fat IMAGE ls [DIR] | put HOSTFILE NAME | get NAME HOSTFILE |
// mkdir DIR | rm NAME: the FAT driver on the image, so that what it
// writes can be checked with other tools. Needs no window: it is one of the
// verbs of the Qt-free hvtool (see main.cpp).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "image_drive_type.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_error.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/host_copy.h"

namespace {

fat::Path ToPath(const std::string& text) {
  fat::Path p;
  std::string part;
  for (char c : text + "/") {
    if (c == '/' || c == '\\') {
      if (!part.empty()) p.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return p;
}

int Failed(const char* what, int code) {
  std::fprintf(stderr, "hvtool %s: %s\n", what, dos::InOutErrorMessage(code).c_str());
  return 1;
}

int Failed(const char* what, const fat::Error& e) {
  const std::string text = fat::Describe(e, "A:");
  if (text.empty()) return Failed(what, e.code);
  std::fprintf(stderr, "hvtool %s: %s\n", what, text.c_str());
  return 1;
}

int Ls(fat::Volume& volume, const fat::Path& dir) {
  // The 8.3 name, then the long name where the entry has one.
  for (const fat::Entry& e : volume.List(dir)) {
    std::printf("%-12s %02X %10u %04u-%02u-%02u %02u:%02u%s%s\n", e.shortName.c_str(), unsigned(e.attr), e.size,
                1980u + (e.stamp.date >> 9), (e.stamp.date >> 5) & 15u, e.stamp.date & 31u, e.stamp.time >> 11,
                (e.stamp.time >> 5) & 63u, e.name == e.shortName ? "" : " ", e.name == e.shortName ? "" : e.name.c_str());
  }
  return 0;
}

int Put(fat::Volume& volume, const std::string& host, const fat::Path& name) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return Failed("fat put", 2);
  }
  // Mapped rather than read: the bytes go from the page cache to the image.
  const std::size_t size = std::size_t(st.st_size);
  void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  ::close(fd);
  if (map == MAP_FAILED) return Failed("fat put", 30);
  struct Unmap {
    void* p;
    std::size_t n;
    ~Unmap() {
      if (p) ::munmap(p, n);
    }
  } unmap{map, size};
  // One hold for the whole put: the room it checks for is still there
  // when it writes.
  const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kExclusive);
  fat::PutFile(volume, name, std::string_view(static_cast<const char*>(map), size));
  return 0;
}

int Fat(const std::vector<std::string>& args) {
  const char* usage = "usage: fat IMAGE ls [DIR] | put HOSTFILE NAME | get NAME HOSTFILE | mkdir DIR | rm NAME";
  if (args.size() < 2) return hvtool::UsageError(usage);
  const std::string& op = args[1];
  const std::size_t operands = args.size() - 2;
  const bool ok = (op == "ls" && operands <= 1) || ((op == "put" || op == "get") && operands == 2) ||
                  ((op == "mkdir" || op == "rm") && operands == 1);
  if (!ok) return hvtool::UsageError(usage);
  bios::FloppyUnit& unit = bios::Unit(0);
  unit.SetDriveType(hvtool::DefaultDriveType(args[0]));
  if (!unit.Insert(args[0])) return Failed("fat", 21);
  fat::UnitDevice device(unit);
  fat::Volume volume(device);
  try {
    if (op == "ls") return Ls(volume, operands ? ToPath(args[2]) : fat::Path{});
    if (op == "put") return Put(volume, args[2], ToPath(args[3]));
    if (op == "get") {
      const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kShared);
      fat::GetFile(volume, ToPath(args[2]), args[3]);
    }
    if (op == "mkdir") volume.MakeDir(ToPath(args[2]));
    if (op == "rm") volume.Remove(ToPath(args[2]));
    return 0;
  } catch (const fat::Error& e) {
    return Failed("fat", e);
  }
}

HVTOOL_COMMAND("fat", "IMAGE ls [DIR] | put HOSTFILE NAME | get NAME HOSTFILE | mkdir DIR | rm NAME", Fat);

}  // namespace

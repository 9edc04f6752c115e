// hvtool detect IMAGE [--type N]: the disk class DetectDisk picks for the
// image in drive A: of BIOS drive type N (by default the type whose own
// format has the image's size).
// hvtool fat IMAGE ls [DIR] | put HOSTFILE NAME | get NAME HOSTFILE |
// mkdir DIR | rm NAME: the FAT driver on the image, so that what it
// writes can be checked with other tools.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "disk/Disk.h"
#include "platform/bios/floppy_formats.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/host_copy.h"

namespace {

// The drive type for an image: the one its format is native to; the
// 40-track formats go into a 360 KB drive, other sizes into a 1.44 MB one.
int DefaultDriveType(const std::string& image) {
  struct stat st {};
  if (::stat(image.c_str(), &st) != 0) return 4;
  const bios::FloppyFormat* f = bios::FormatOfSize(std::uint64_t(st.st_size));
  if (!f) return 4;
  return f->nativeType ? f->nativeType : 1;
}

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


int Detect(const std::vector<std::string>& args) {
  if (args.empty() || (args.size() != 1 && args.size() != 3) || (args.size() == 3 && args[1] != "--type"))
    return hvtool::UsageError("usage: detect IMAGE [--type N]");
  const int type = args.size() == 3 ? std::stoi(args[2]) : DefaultDriveType(args[0]);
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
  std::ifstream in(host, std::ios::binary);
  if (!in) return Failed("fat put", 2);
  const std::string data((std::istreambuf_iterator<char>(in)), {});
  fat::PutFile(volume, name, data);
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
  unit.SetDriveType(DefaultDriveType(args[0]));
  if (!unit.Insert(args[0])) return Failed("fat", 21);
  fat::UnitDevice device(unit);
  fat::Volume volume(device);
  try {
    if (op == "ls") return Ls(volume, operands ? ToPath(args[2]) : fat::Path{});
    if (op == "put") return Put(volume, args[2], ToPath(args[3]));
    if (op == "get") fat::GetFile(volume, ToPath(args[2]), args[3]);
    if (op == "mkdir") volume.MakeDir(ToPath(args[2]));
    if (op == "rm") volume.Remove(ToPath(args[2]));
    return 0;
  } catch (const fat::Error& e) {
    return Failed("fat", e);
  }
}

HVTOOL_COMMAND("detect", "IMAGE [--type N]", Detect);
HVTOOL_COMMAND("fat", "IMAGE ls [DIR] | put HOSTFILE NAME | get NAME HOSTFILE | mkdir DIR | rm NAME", Fat);

}  // namespace

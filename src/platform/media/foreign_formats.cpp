#include "platform/media/foreign_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/media/media_error.h"

namespace media {

using namespace std::literals;

namespace {

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool HasAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && AsText(bytes).substr(offset, magic.size()) == magic;
}

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A virtual machine's image format, known by bytes at a fixed offset of its
// first sector (each format's own specification or QEMU's block driver).
struct VmFormat {
  std::size_t offset;
  std::string_view magic;
  const char* name;
};
constexpr std::array kVmFormats{
    VmFormat{0, "QED\0"sv, "a QED image (QEMU enhanced disk)"},
    VmFormat{0, "KDMV"sv, "a sparse VMDK image (VMware)"},
    VmFormat{0, "COWD"sv, "a sparse VMDK image (VMware ESX)"},
    VmFormat{0, "vhdxfile"sv, "a VHDX image (Hyper-V)"},
    VmFormat{0x40, "\x7f\x10\xda\xbe"sv, "a VDI image (VirtualBox)"},
    VmFormat{0, "Bochs Virtual HD Image"sv, "a Bochs growing disk image"},
    VmFormat{0, "WithoutFreeSpace"sv, "a Parallels disk image"},
    VmFormat{0, "WithouFreSpacExt"sv, "a Parallels disk image"},
};

// Compressors and archivers, by their leading magic bytes, and the command
// that unpacks each.
struct Packed {
  std::size_t offset;
  std::string_view magic;
  const char* name;
  const char* unpack;
};
constexpr std::array kPacked{
    Packed{0, "\x1f\x8b\x08"sv, "compressed with gzip", "gunzip"},  // deflate
    Packed{0, "\xfd" "7zXZ\0"sv, "compressed with xz", "xz -d"},
    Packed{4, "1AY&SY"sv, "compressed with bzip2", "bunzip2"},  // after "BZh" and the block size
    Packed{0, "\x28\xb5\x2f\xfd"sv, "compressed with zstd", "zstd -d"},
    Packed{0, "\x04\x22\x4d\x18"sv, "compressed with lz4", "lz4 -d"},
    Packed{0, "PK\x03\x04"sv, "a zip archive", "unzip"},
    Packed{0, "7z\xbc\xaf\x27\x1c"sv, "a 7-Zip archive", "7z x"},
};

// The name of the image qemu-img is told to write: the same name with the
// extension .img (or -raw.img when it has that one already).
std::string RawName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(0, dot)
                                                                                                   : path;
  return stem + (path.size() - stem.size() == 4 && path.ends_with(".img") ? "-raw.img" : ".img");
}

[[noreturn]] void RefuseVm(const std::string& path, const std::string& what) {
  throw MediaError(path + " is " + what + ", not a raw disk image. A raw image of it can be made with: qemu-img "
                   "convert -O raw " + ShellQuoted(path) + " " + ShellQuoted(RawName(path)));
}

// The file a flat VMDK descriptor keeps its sectors in (a line such as
// `RW 20480 FLAT "disk-flat.vmdk" 0`); empty for other extent kinds.
std::string FlatExtentOf(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("RW ") && !line.starts_with("RDONLY ")) continue;
    if (line.find(" FLAT \"") == std::string_view::npos && line.find(" VMFS \"") == std::string_view::npos)
      return {};
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(line.substr(open + 1, close - open - 1));
  }
  return {};
}

void RefuseVmdkDescriptor(const std::string& path, std::span<const std::uint8_t> head) {
  const std::string extent = FlatExtentOf(AsText(head));
  if (extent.empty()) RefuseVm(path, "a VMDK descriptor (VMware)");
  throw MediaError(path + " is a VMDK descriptor (VMware); the disk's sectors are in the raw image " + extent +
                   " beside it, which can be opened instead.");
}

void RefuseVhd(const std::string& path, std::span<const std::uint8_t> footer) {
  const std::uint32_t type = Be32(footer, 60);
  if (type == 2) return;  // fixed: a raw disk followed by its footer
  if (type == 3) RefuseVm(path, "a dynamic VHD image (Virtual PC, Hyper-V)");
  if (type == 4) RefuseVm(path, "a differencing VHD image (Virtual PC, Hyper-V)");
  RefuseVm(path, "a VHD image of unknown disk type " + std::to_string(type));
}

}  // namespace

std::string ShellQuoted(const std::string& path) {
  const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/+-,:@%=", c);
  });
  if (plain) return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::uint64_t FixedVhdFooterBytes(std::span<const std::uint8_t> tail) {
  return tail.size() == 512 && HasAt(tail, 0, "conectix") && Be32(tail, 60) == 2 ? 512 : 0;
}

void RefuseForeignFormat(const std::string& path, std::span<const std::uint8_t> head,
                         std::span<const std::uint8_t> tail) {
  if (HasAt(head, 0, "QFI\xfb"sv)) {
    const std::uint32_t version = head.size() >= 8 ? Be32(head, 4) : 0;
    RefuseVm(path, version == 1 ? "a qcow image (QEMU copy-on-write, version 1)" : "a qcow2 image (QEMU copy-on-write)");
  }
  for (const VmFormat& f : kVmFormats)
    if (HasAt(head, f.offset, f.magic)) RefuseVm(path, f.name);
  if (HasAt(head, 0, "# Disk DescriptorFile")) RefuseVmdkDescriptor(path, head);
  // A dynamic or differencing VHD starts with a copy of its footer and has
  // its dynamic header ("cxsparse") in the next sector; every VHD ends with
  // the footer.
  if (HasAt(head, 0, "conectix") && head.size() >= 512) RefuseVhd(path, head.subspan(0, 512));
  if (HasAt(head, 512, "cxsparse")) RefuseVm(path, "a dynamic VHD image (Virtual PC, Hyper-V)");
  if (HasAt(tail, 0, "conectix") && tail.size() == 512) RefuseVhd(path, tail);
  if (HasAt(tail, 0, "koly")) RefuseVm(path, "an Apple disk image (DMG)");
  for (const Packed& p : kPacked)
    if (HasAt(head, p.offset, p.magic))
      throw MediaError(path + " is " + p.name + ", not a disk image; unpack it first (" + p.unpack + ").");
}

}  // namespace media

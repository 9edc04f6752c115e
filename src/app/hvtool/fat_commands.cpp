// hvtool fat IMAGE ls [DIR] | put HOSTFILE NAME | put -r HOSTDIR NAME |
// get NAME HOSTFILE | mkdir DIR | rm NAME: the FAT driver on the image, so
// that what it writes can be checked with other tools. An image of a
// floppy size goes into floppy unit A:, any other is a disk: a volume from
// its first sector on (FAT12, FAT16 or FAT32), or with IMAGE@N partition N
// of its partition table. Needs no window: it is one of
// the verbs of the Qt-free hvtool (see main.cpp).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "image_argument.h"
#include "image_drive_type.h"
#include "platform/bios/floppy_formats.h"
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

// A host file or directory that could not be read, named.
int Failed(const char* what, const std::string& host, int code) {
  std::fprintf(stderr, "hvtool %s: %s: %s\n", what, host.c_str(), dos::InOutErrorMessage(code).c_str());
  return 1;
}

// `drive` names the volume in messages.
int Failed(const char* what, const fat::Error& e, const std::string& drive) {
  std::fprintf(stderr, "hvtool %s: %s\n", what, hvtool::VolumeErrorText(e, drive).c_str());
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

// A file up to this size is read in one call (mapping it would cost more
// than it saves); a larger one mapped, its bytes going from the page cache
// to the image.
constexpr std::size_t kMapFrom = std::size_t(1) << 20;

// Opens a host file to put (`host` relative to the directory `dirFd`, or
// AT_FDCWD): its descriptor and size, or -1 and the error's code.
int OpenHostFile(int dirFd, const char* host, std::size_t& size, int& code) {
  const int fd = ::openat(dirFd, host, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    code = 2;
    return -1;
  }
  size = std::size_t(st.st_size);
  return fd;
}

// Appends all `size` bytes of the open file to `bytes` (nothing when they
// cannot all be read) and closes it.
bool ReadWhole(int fd, std::size_t size, std::vector<char>& bytes) {
  const std::size_t at = bytes.size();
  bytes.resize(at + size);
  std::size_t got = 0;
  for (ssize_t n; got < size && (n = ::read(fd, bytes.data() + at + got, size - got)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  if (got == size) return true;
  bytes.resize(at);
  return false;
}

int Put(fat::Volume& volume, const std::string& host, const fat::Path& name) {
  std::size_t size = 0;
  int code = 0;
  const int fd = OpenHostFile(AT_FDCWD, host.c_str(), size, code);
  if (fd < 0) return Failed("fat put", host, code);
  if (size < kMapFrom) {
    std::vector<char> buffer;
    if (!ReadWhole(fd, size, buffer)) return Failed("fat put", host, 30);
    const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kExclusive);
    fat::PutFile(volume, name, std::string_view(buffer.data(), size));
    return 0;
  }
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return Failed("fat put", host, 30);
  struct Unmap {
    void* p;
    std::size_t n;
    ~Unmap() {
      if (p) ::munmap(p, n);
    }
  } unmap{map, size};
  // One hold for the whole put (the small file's too): the room it checks
  // for is still there when it writes.
  const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kExclusive);
  fat::PutFile(volume, name, std::string_view(static_cast<const char*>(map), size));
  return 0;
}

// Small files of one host directory read ahead, to be put together
// (fat::PutFiles writes their data in few transfers). One buffer serves a
// whole tree: it is emptied before the files of another directory come.
class SmallFiles {
 public:
  static constexpr std::size_t kMaxFiles = 512;
  static constexpr std::size_t kMaxBytes = std::size_t(8) << 20;

  // Room for the most it holds, taken once.
  SmallFiles() { bytes_.reserve(kMaxBytes + kMapFrom); }

  bool Full() const { return names_.size() >= kMaxFiles || bytes_.size() >= kMaxBytes; }
  std::vector<char>& Bytes() { return bytes_; }
  // The file whose bytes were just appended to Bytes().
  void Named(std::string name) {
    names_.push_back(std::move(name));
    ends_.push_back(bytes_.size());
  }
  // Puts the files read into the volume directory `dir`, and forgets them.
  void PutInto(fat::Volume& volume, const fat::Path& dir) {
    std::vector<fat::Volume::NewFile> files;
    for (std::size_t k = 0, from = 0; k < names_.size(); from = ends_[k++])
      files.push_back({names_[k], std::string_view(bytes_.data() + from, ends_[k] - from)});
    fat::PutFiles(volume, dir, files);
    names_.clear();
    ends_.clear();
    bytes_.clear();
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::size_t> ends_;  // where each file's bytes end in bytes_
  std::vector<char> bytes_;
};

// The files and directories below `host` into the volume directory `name`
// (made when it is missing). Links to directories are not followed, and
// what is neither a file nor a directory is left out: both are reported,
// and the copy then fails. Files are put in the order the host lists them.
int PutTree(fat::Volume& volume, const std::filesystem::path& host, const fat::Path& name, SmallFiles& pending) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(host, ec)) {
    std::fprintf(stderr, "hvtool fat put -r: %s: %s\n", host.c_str(),
                 fs::exists(host, ec) ? "not a directory" : "no such file or directory");
    return 1;
  }
  if (!volume.Lookup(name)) volume.MakeDir(name);
  // Files are opened by their names in the directory: the path to it is
  // looked up once.
  struct DirFd {
    int fd;
    ~DirFd() {
      if (fd >= 0) ::close(fd);
    }
  } dir{::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return Failed("fat put -r", host.string(), dos::DosErrorFromErrno(errno));
  int status = 0;
  for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
    fat::Path target = name;
    target.push_back(it->path().filename().string());
    const bool link = it->is_symlink(ec);
    if (!link && it->is_directory(ec)) {
      pending.PutInto(volume, name);
      status |= PutTree(volume, it->path(), target, pending);
    } else if (it->is_regular_file(ec)) {
      std::size_t size = 0;
      int code = 0;
      const int fd = OpenHostFile(dir.fd, it->path().filename().c_str(), size, code);
      if (fd < 0) {
        status |= Failed("fat put", it->path().string(), code);
      } else if (size >= kMapFrom) {
        ::close(fd);
        pending.PutInto(volume, name);
        status |= Put(volume, it->path().string(), target);
      } else if (!ReadWhole(fd, size, pending.Bytes())) {
        status |= Failed("fat put", it->path().string(), 30);
      } else {
        pending.Named(target.back());
        if (pending.Full()) pending.PutInto(volume, name);
      }
    } else {
      std::fprintf(stderr, "hvtool fat put -r: %s left out: %s\n", it->path().c_str(),
                   link && it->is_directory(ec) ? "a link to a directory" : "not a file or directory");
      status = 1;
    }
  }
  pending.PutInto(volume, name);
  if (ec) return Failed("fat put -r", 30);
  return status;
}

// The device an image is served from: floppy unit A: for a floppy-sized
// image, else the image as a disk (hvtool/image_argument.h: IMAGE@N names
// a partition); `drive` receives what messages call it ("A:", or the image
// file's name, @N, and a colon).
std::unique_ptr<fat::BlockDevice> OpenImage(const std::string& arg, std::string& drive) {
  const hvtool::ImageArgument image = hvtool::ParseImageArgument(arg);
  if (!hvtool::IsFloppyArgument(image)) {
    drive = hvtool::VolumeName(image);
    return hvtool::OpenDiskVolume(image);
  }
  drive = "A:";
  bios::FloppyUnit& unit = bios::Unit(0);
  unit.SetDriveType(hvtool::DefaultDriveType(image.path));
  if (!unit.Insert(image.path)) return nullptr;
  return std::make_unique<fat::UnitDevice>(unit);
}

int Fat(const std::vector<std::string>& args) {
  const char* usage =
      "usage: fat IMAGE[@N] ls [DIR] | put HOSTFILE NAME | put -r HOSTDIR NAME | get NAME HOSTFILE | mkdir DIR | "
      "rm NAME";
  if (args.size() < 2) return hvtool::UsageError(usage);
  const std::string& op = args[1];
  const std::size_t operands = args.size() - 2;
  const bool tree = op == "put" && operands == 3 && args[2] == "-r";
  const bool ok = (op == "ls" && operands <= 1) || ((op == "put" || op == "get") && operands == 2) || tree ||
                  ((op == "mkdir" || op == "rm") && operands == 1);
  if (!ok) return hvtool::UsageError(usage);
  std::string drive;
  const std::unique_ptr<fat::BlockDevice> device = OpenImage(args[0], drive);
  if (!device) return Failed("fat", 21);
  fat::Volume volume(*device);
  try {
    if (op == "ls") return Ls(volume, operands ? ToPath(args[2]) : fat::Path{});
    if (tree) {
      // One hold for the whole tree: no other program's write comes between
      // its files, and what the volume read of its directories stays good.
      const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kExclusive);
      SmallFiles pending;
      return PutTree(volume, args[3], ToPath(args[4]), pending);
    }
    if (op == "put") return Put(volume, args[2], ToPath(args[3]));
    if (op == "get") {
      const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kShared);
      fat::GetFile(volume, ToPath(args[2]), args[3]);
    }
    if (op == "mkdir") volume.MakeDir(ToPath(args[2]));
    if (op == "rm") volume.Remove(ToPath(args[2]));
    return 0;
  } catch (const fat::Error& e) {
    return Failed("fat", e, drive);
  }
}

HVTOOL_COMMAND("fat",
               "IMAGE[@N] ls [DIR] | put HOSTFILE NAME | put -r HOSTDIR NAME | get NAME HOSTFILE | mkdir DIR | "
               "rm NAME",
               Fat);

}  // namespace

// hvtool mount IMAGE[@N] DIR: serves a floppy or hard-disk image's FAT
// volume (IMAGE@N: partition N), or a CD-ROM image (read-only), at DIR
// through FUSE, in the foreground, until Ctrl+C, SIGTERM or an unmount
// from outside; then unmounts and ends. Every request goes through the drive layer and the image lock,
// so the window and hvtool's other verbs may write the image meanwhile.
// Needs no window: it is one of the verbs of the Qt-free hvtool.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "image_argument.h"
#include "image_drive_type.h"
#include "platform/bios/int13.h"
#include "platform/dos/cdrom_image_drive.h"
#include "platform/dos/fat_volume_drive.h"
#include "platform/dos/floppy_drive.h"
#include "platform/fuse/drive_server.h"

namespace {

hvfuse::DriveServer* g_server = nullptr;

void StopServing(int) {
  if (g_server) g_server->Stop();
}

// An ISO 9660 image has its first volume descriptor ("CD001") at 32 KiB.
bool IsIsoImage(const std::string& image) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[5] = {};
  const bool iso = ::pread(fd, magic, sizeof magic, 0x8001) == ssize_t(sizeof magic) && !std::memcmp(magic, "CD001", 5);
  ::close(fd);
  return iso;
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "hvtool mount: %s\n", message.c_str());
  return 1;
}

// `shown` is what mount(8) lists as the source (the argument as given),
// `image` the file the disk lives in.
int Serve(dos::FileSystem& fs, const std::string& dir, bool readOnly, const std::string& shown,
          const std::string& image) {
  hvfuse::DriveServer server(fs, {readOnly, "holmvale:" + shown, image});
  // Handlers first: a signal while the mount comes up stops the loop at
  // its start, and the mount is still taken down.
  g_server = &server;
  struct sigaction action {};
  action.sa_handler = &StopServing;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  std::string error;
  if (!server.Mount(dir, error)) return Failed(error);
  const bool ok = server.Run();
  g_server = nullptr;
  server.Unmount();
  return ok ? 0 : Failed("the mount ended on an error");
}

int Mount(const std::vector<std::string>& args) {
  if (args.size() != 2) return hvtool::UsageError("usage: mount IMAGE[@N] DIR");
  const hvtool::ImageArgument image = hvtool::ParseImageArgument(args[0]);
  if (::access(image.path.c_str(), R_OK) != 0) return Failed(image.path + ": " + std::strerror(errno));
  if (image.partition < 0 && IsIsoImage(image.path)) {
    const std::unique_ptr<dos::FileSystem> fs = dos::MakeCdromImageFileSystem('D', image.path);
    if (!fs->Ready()) return Failed(image.path + " holds no readable CD-ROM file system");
    return Serve(*fs, args[1], true, image.path, image.path);
  }
  if (!hvtool::IsFloppyArgument(image)) {
    std::unique_ptr<fat::BlockDevice> device = hvtool::OpenDiskVolume(image);
    const bool readOnly = device->WriteProtected();
    const std::unique_ptr<dos::FileSystem> fs = dos::MakeFatVolumeFileSystem(std::make_shared<dos::FatDriveVolume>(std::move(device), 'C'), 'C');
    if (!fs->Ready()) return Failed(args[0] + " holds no FAT file system");
    return Serve(*fs, args[1], readOnly, args[0], image.path);
  }
  bios::FloppyUnit& unit = bios::Unit(0);
  unit.SetDriveType(hvtool::DefaultDriveType(image.path));
  if (!unit.Insert(image.path)) return Failed(image.path + " cannot be opened as a disk image");
  const std::unique_ptr<dos::FileSystem> fs = dos::MakeFloppyFileSystem(0);
  if (!fs->Ready()) return Failed(image.path + " holds no FAT file system");
  return Serve(*fs, args[1], unit.WriteProtected(), image.path, image.path);
}

HVTOOL_COMMAND("mount", "IMAGE[@N] DIR", Mount);

}  // namespace

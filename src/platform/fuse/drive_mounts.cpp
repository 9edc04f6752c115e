/*
 * Keeps the FUSE mounts of the image drives in step with the drive table. Sync works out which
 * image each drive should serve, withdraws mounts that no longer match, drops outdated refusals
 * and then serves what is left. Serve gathers a file system, a server and its loop thread in one
 * Served record; Withdraw takes that apart again. A letter is in served_ or refused_, not in both,
 * and neither map has a lock here: the loop threads touch only their server.
 */
#include "platform/fuse/drive_mounts.h"

#include <unistd.h>

#include <thread>

#include "platform/bios/int13.h"
#include "platform/dos/cdrom_image_drive.h"
#include "platform/dos/disk_image_drive.h"
#include "platform/dos/floppy_drive.h"
#include "platform/dos/served_mounts.h"
#include "platform/fuse/drive_server.h"
#include "platform/fuse/stale_mount.h"
#include "platform/media/media_error.h"

namespace hvfuse {

namespace {

// The image a drive serves now, empty when none: a floppy drive's inserted
// disk, a CD-ROM drive's disc image, a disk image drive's partition
// (IMAGE@N, so that each partition's drive is served on its own).
std::string ServedImage(const dos::Drive& drive) {
  if (drive.Config().IsDiskImage()) {
    const dos::DriveConfig& c = drive.Config();
    // A negative partition gives an empty name, so Sync leaves the drive out.
    return c.partition < 0 ? std::string() : c.image + "@" + std::to_string(c.partition);
  }
  if (drive.Kind() == dos::DriveKind::Floppy) {
    const int unit = drive.FloppyUnit();
    if (unit < 0 || unit >= bios::kUnitCount || !bios::Unit(unit).HasDisk()) return {};
    return bios::Unit(unit).ImagePath();
  }
  if (drive.Kind() == dos::DriveKind::CDROM && drive.Config().hostRoot.empty()) return drive.Config().image;
  return {};
}

// Whether a disk image drive's image is write-protected; an image that
// cannot be opened is served as it reads: not at all, so read-only.
bool DiskWriteProtected(const std::string& image) {
  try {
    return dos::SharedDiskImage(image)->WriteProtected();
  } catch (const media::MediaError&) {
    return true;
  }
}

}  // namespace

// Members are destroyed in reverse order, so the server goes before the file system it was built
// on. The loop must be joined by then: destroying a joinable std::thread ends the program.
struct DriveMounts::Served {
  std::string image;
  std::unique_ptr<dos::FileSystem> fs;
  std::unique_ptr<DriveServer> server;
  std::thread loop;
};

// Mounts a crash left under the root are taken down before any is made.
DriveMounts::DriveMounts() {
  const std::string root = MountRoot();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string dir = root + "/" + std::string(1, letter);
    if (ClearStaleMount(dir)) ::rmdir(dir.c_str());
  }
}
DriveMounts::~DriveMounts() { WithdrawAll(); }

std::string DriveMounts::MountRoot() {
  bool runtime = false;
  const std::string dir = dos::PrivateHandOutDir(&runtime);
  return runtime ? dir : dir + "/mnt";
}

void DriveMounts::Sync(const dos::DriveTable& table) {
  // The drive pointers belong to the table and are used only during this call.
  std::map<char, std::pair<const dos::Drive*, std::string>> wanted;
  for (const std::unique_ptr<dos::Drive>& d : table.Drives())
    if (std::string image = ServedImage(*d); !image.empty()) wanted[d->Letter()] = {d.get(), image};
  const auto wants = [&](char letter, const std::string& image) {
    const auto it = wanted.find(letter);
    return it != wanted.end() && it->second.second == image;
  };
  for (auto it = served_.begin(); it != served_.end();) {
    const char letter = it->first;
    const bool keep = wants(letter, it->second->image);
    // Stepped on first, because Withdraw erases the element the iterator would still point to.
    ++it;
    if (!keep) Withdraw(letter);
  }
  // A refusal lasts while the drive keeps the same image. Once a Sync sees the drive empty or with
  // another image, the refused one may be tried again.
  for (auto it = refused_.begin(); it != refused_.end();)
    it = wants(it->first, it->second) ? std::next(it) : refused_.erase(it);
  for (const auto& [letter, want] : wanted)
    if (!served_.count(letter) && !refused_.count(letter)) Serve(*want.first, want.second);
}

void DriveMounts::Serve(const dos::Drive& drive, const std::string& image) {
  const std::string root = MountRoot();
  const std::string dir = root + "/" + std::string(1, drive.Letter());
  auto served = std::make_unique<Served>();
  served->image = image;
  const bool floppy = drive.Kind() == dos::DriveKind::Floppy;
  const bool disk = drive.Config().IsDiskImage();
  // Holds for CD-ROM images; the other two kinds overwrite it below.
  bool readOnly = true;
  if (disk) {
    // The drive's own disk image, shared: a block device opens once only.
    served->fs = dos::MakeDiskImageFileSystem(drive.Config());
    readOnly = DiskWriteProtected(drive.Config().image);
  } else if (floppy) {
    served->fs = dos::MakeFloppyFileSystem(drive.FloppyUnit());
    readOnly = bios::Unit(drive.FloppyUnit()).WriteProtected();
  } else {
    served->fs = dos::MakeCdromImageFileSystem(drive.Letter(), image);
  }
  served->server = std::make_unique<DriveServer>(*served->fs, DriveServer::Options{readOnly, "holmvale:" + image, image});
  std::string error;
  // Each step runs only if the one before it succeeded, so a stale mount is gone before the
  // directory is made and mounted on.
  const bool ready = dos::MakePrivateDir(root) && ClearStaleMount(dir) && dos::MakePrivateDir(dir) &&
                     served->server->Mount(dir, error);
  if (!ready) {
    refused_[drive.Letter()] = image;
    return;
  }
  // The thread takes the plain pointer, as `served` is moved into the map below while the server
  // itself stays where it is.
  DriveServer* server = served->server.get();
  served->loop = std::thread([server] { server->Run(); });
  dos::SetServedMount(drive.Letter(), dir);
  served_[drive.Letter()] = std::move(served);
}

void DriveMounts::Withdraw(char letter) {
  const auto it = served_.find(letter);
  if (it == served_.end()) return;
  // The path is withdrawn first, so that it is not given out for a mount going down.
  dos::ClearServedMount(letter);
  Served& s = *it->second;
  // Run has to return before the join can end, and the unmount waits for both.
  s.server->Stop();
  if (s.loop.joinable()) s.loop.join();
  const std::string dir = s.server->MountPoint();
  s.server->Unmount();
  ::rmdir(dir.c_str());
  served_.erase(it);
}

void DriveMounts::WithdrawAll() {
  while (!served_.empty()) Withdraw(served_.begin()->first);
}

}  // namespace hvfuse

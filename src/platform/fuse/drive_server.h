#pragma once
#include <string>

#include "platform/dos/file_system.h"

struct fuse;

namespace hvfuse {

// Serves one drive's file system (dos::FileSystem: a floppy's FAT volume,
// a CD-ROM image) as a directory of the host through FUSE, so that every
// program can open its files. Every request goes through the drive layer,
// and so through the image lock its volume takes, which serialises it with
// the process's other threads and with other programs. Requests are served
// one at a time on the thread that calls Run.
//
// What FAT cannot store is refused, never faked: links and device nodes
// (EPERM), owners other than the mounting user (EPERM), extended
// attributes (ENOTSUP), new names the drive cannot hold (EINVAL). The
// read-only attribute shows as the write bits and chmod sets it. A
// read-only server is mounted read-only (EROFS for every change).
class DriveServer {
 public:
  struct Options {
    bool readOnly = false;
    std::string fsName = "holmvale";  // what mount(8) lists as the source
    // The file the disk lives in: its modification time is the root
    // directory's when the volume has no label entry to give one.
    std::string imagePath;
  };

  DriveServer(dos::FileSystem& fs, Options options);
  ~DriveServer();  // unmounts when still mounted
  DriveServer(const DriveServer&) = delete;
  DriveServer& operator=(const DriveServer&) = delete;

  // Mounts on dir (a stale mount left there by a crash is cleared first;
  // nothing is mounted on top of a mount that must stay).
  // False, with the reason in error, when FUSE or the directory is not usable.
  bool Mount(const std::string& dir, std::string& error);
  // Serves requests until Stop is called or the mount goes away (someone
  // ran fusermount3 -u). Returns false when the loop ended on an error.
  bool Run();
  // Ends Run from any thread or from a signal handler (async-signal-safe).
  void Stop();
  // Unmounts (after Run has returned, on any thread). Harmless twice.
  void Unmount();

  bool Mounted() const { return fuse_ != nullptr; }
  const std::string& MountPoint() const { return dir_; }
  dos::FileSystem& Fs() { return fs_; }
  bool ReadOnly() const { return options_.readOnly; }
  const std::string& ImagePath() const { return options_.imagePath; }

 private:
  dos::FileSystem& fs_;
  Options options_;
  std::string dir_;
  struct fuse* fuse_ = nullptr;
  int stopFd_ = -1;  // an eventfd: written by Stop, watched by Run
};

}  // namespace hvfuse

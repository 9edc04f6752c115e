#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/dos/drive_table.h"

namespace hvfuse {

// Serves the program's image drives to other programs: while a disk is in
// a floppy drive or a CD-ROM drive holds a disc image, its file system is
// mounted at MountRoot()/<letter> by a DriveServer on a thread of its own
// (a file system object of its own too, over the same BIOS unit, so the
// image lock serialises it with the window's writes). The drive layer
// answers PathForPrograms with the mount (served_mounts.h) while it is up.
// Sync follows the table: a disk taken out or changed takes its mount
// down first; WithdrawAll (and the end of the object) takes down every
// mount. Where FUSE cannot be used nothing is mounted and paths stay as
// they were.
class DriveMounts {
 public:
  DriveMounts();
  ~DriveMounts();
  DriveMounts(const DriveMounts&) = delete;
  DriveMounts& operator=(const DriveMounts&) = delete;

  // $XDG_RUNTIME_DIR/holmvale, else ~/.cache/holmvale/mnt (mode 0700).
  static std::string MountRoot();

  void Sync(const dos::DriveTable& table);
  void WithdrawAll();

 private:
  struct Served;
  void Serve(const dos::Drive& drive, const std::string& image);
  void Withdraw(char letter);

  std::map<char, std::unique_ptr<Served>> served_;
  std::map<char, std::string> refused_;  // an image that could not be served: not tried again
};

}  // namespace hvfuse

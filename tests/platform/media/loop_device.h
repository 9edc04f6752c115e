#pragma once
// Loop devices and mounts for tests of block devices: each is detached or
// unmounted by its guard. Attaching one needs root and /dev/loop-control.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/media_fixture.h"

namespace hvtest {

// Why loop devices cannot be attached here; empty when they can.
inline std::string NoLoopDevices() {
  if (::geteuid() != 0) return "attaching loop devices needs root";
  if (::access("/dev/loop-control", F_OK) != 0) return "there is no /dev/loop-control";
  if (!hvtest::HaveProgram("losetup")) return "losetup is not installed";
  return {};
}

// An image attached to a free loop device, detached when the guard goes.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image, bool readOnly = false) {
    std::vector<std::string> argv{"losetup", "-f", "--show"};
    if (readOnly) argv.push_back("-r");
    argv.push_back(image);
    std::string out;
    if (hvtest::Tool(argv, &out) == 0) path_ = out.substr(0, out.find('\n'));
    why_ = out;
  }
  ~LoopDevice() {
    if (!path_.empty()) hvtest::Tool({"losetup", "-d", path_});
  }
  const std::string& Path() const { return path_; }
  const std::string& Why() const { return why_; }

 private:
  std::string path_, why_;
};

// A file system mounted for the length of a test, unmounted by the guard.
class Mount {
 public:
  Mount(const std::string& type, const std::string& device, const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    mounted_ = hvtest::Tool({"mount", "-t", type, device, dir}, &why_) == 0;
  }
  ~Mount() {
    if (mounted_) hvtest::Tool({"umount", dir_});
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

 private:
  std::string dir_, why_;
  bool mounted_ = false;
};

// Mounts a file system on a whole device: a FAT one (mkfs.fat) as vfat
// where the kernel has it, else an ext2 one (mkfs.ext2), which shows a
// mounted device just as well. Null, with why in `why`, when neither can be.
inline std::unique_ptr<Mount> MountOnDevice(const std::string& device, const std::string& dir, std::string& why) {
  if (Tool({"mkfs.fat", "-F", "16", device}, &why) != 0) return nullptr;
  auto mount = std::make_unique<Mount>("vfat", device, dir);
  if (mount->Mounted()) return mount;
  std::cout << "[ NOTE ] vfat cannot be mounted here (" << mount->Why().substr(0, mount->Why().find('\n'))
            << "); checking with ext2 instead\n";
  mount.reset();
  if (!HaveProgram("mkfs.ext2")) {
    why = "neither vfat nor ext2 (no mkfs.ext2) can be mounted";
    return nullptr;
  }
  if (Tool({"mkfs.ext2", "-q", "-F", device}, &why) != 0) return nullptr;
  mount = std::make_unique<Mount>("ext2", device, dir);
  if (mount->Mounted()) return mount;
  why = "neither vfat nor ext2 can be mounted: " + mount->Why();
  return nullptr;
}

}  // namespace hvtest

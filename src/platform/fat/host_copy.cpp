#include "platform/fat/host_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

void PutFile(Volume& volume, const Path& name, std::string_view data) {
  if (volume.CreateFile(name, data)) return;
  const std::optional<Entry> old = volume.Lookup(name);
  if (old && !(old->attr & (kAttrDirectory | kAttrReadOnly))) {
    const Space space = volume.FreeSpace();
    const std::uint32_t cluster = space.sectorsPerCluster * space.bytesPerSector;
    if (ClustersFor(data.size(), cluster) > std::uint64_t(space.freeClusters) + ClustersFor(old->size, cluster))
      Fail(kDiskFull);
  }
  // What the old file held is gone once it is emptied: a write that fails
  // after that leaves it empty.
  std::unique_ptr<File> f = volume.Open(name, OpenMode::Create);
  f->Write(data.data(), data.size());
  f->Close();
}

void PutFiles(Volume& volume, const Path& dir, std::span<const Volume::NewFile> files) {
  while (!files.empty()) {
    files = files.subspan(volume.CreateFiles(dir, files));
    if (files.empty()) return;
    // Taken (to be replaced), or one that does not fit: as PutFile does.
    Path path = dir;
    path.push_back(files.front().name);
    PutFile(volume, path, files.front().data);
    files = files.subspan(1);
  }
}

void GetFile(Volume& volume, const Path& name, const std::string& hostPath) {
  std::unique_ptr<File> f = volume.Open(name, OpenMode::Read);
  std::string scratch = hostPath + ".XXXXXX";
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) Fail(kAccessDenied);
  const auto discard = [&] {
    ::close(fd);
    ::unlink(scratch.c_str());
  };
  try {
    std::vector<char> buf(std::size_t(1) << 17);
    for (std::size_t n; (n = f->Read(buf.data(), buf.size())) > 0;)
      if (::write(fd, buf.data(), n) != ssize_t(n)) Fail(kWriteFault);
  } catch (...) {
    discard();
    throw;
  }
  // mkstemp makes the file private; a copy gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0 || ::close(fd) != 0) {
    ::unlink(scratch.c_str());
    Fail(kWriteFault);
  }
  if (::rename(scratch.c_str(), hostPath.c_str()) != 0) {
    ::unlink(scratch.c_str());
    Fail(kWriteFault);
  }
}

}  // namespace fat

#include "platform/fat/host_copy.h"

#include <optional>
#include <vector>

#include "platform/fat/fat_volume_internal.h"
#include "platform/host/scratch_replacement.h"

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
  host::ScratchReplacement out;
  if (out.Begin(hostPath) != 0) Fail(kAccessDenied);
  std::vector<char> buf(std::size_t(1) << 17);
  for (std::size_t n; (n = f->Read(buf.data(), buf.size())) > 0;)
    if (out.Write(buf.data(), n) != 0) Fail(kWriteFault);
  if (out.Commit() != 0) Fail(kWriteFault);
}

}  // namespace fat

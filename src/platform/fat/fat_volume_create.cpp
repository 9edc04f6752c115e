// The volume's making of new files whole: the data first, then the FAT,
// then the entries, so that an interruption leaves at worst clusters no
// entry owns; for several files at once, the data of all of them first.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

namespace {

// The most bytes one transfer of new files' data moves, and the most
// zeros after a file's end written so that the next file's clusters join
// the same transfer (beyond that, two transfers cost less than the zeros).
constexpr std::size_t kMaxRunBytes = std::size_t(1) << 20;
constexpr std::size_t kMaxJoiningZeros = 8192;
// A file from this size on goes to the disk straight from its bytes, in
// transfers of its own: gathering it would copy more than it saves.
constexpr std::size_t kStraightFrom = std::size_t(64) << 10;

}  // namespace

bool Volume::CreateFile(const Path& path, std::string_view data) {
  if (path.empty()) Fail(kAccessDenied);
  const NewFile file{path.back(), data};
  return CreateFiles(ParentOf(path), std::span<const NewFile>(&file, 1)) == 1;
}

std::size_t Volume::CreateFiles(const Path& dir, std::span<const NewFile> files) {
  std::size_t made = 0;
  Mutate([&] {
    const Dir parent = ResolveDir(dir);
    FatTable& fat = mounted_->fat;
    const std::uint32_t cb = mounted_->layout.ClusterBytes();
    const auto pathOf = [&](const NewFile& f) {
      Path path = dir;
      path.push_back(f.name);
      return path;
    };
    // The files up to the first whose name is taken or that does not fit,
    // each with its clusters. The first file's slots are found before any
    // cluster (growing the directory takes one); when there are several
    // files, each one's clusters are held back from every other allocation
    // until they are linked (one file alone has none to fear).
    std::vector<std::vector<std::uint32_t>> clusters;
    std::optional<NewName> firstName;
    std::vector<Slot> firstSlots;
    for (const NewFile& f : files) {
      // A name that cannot be looked up (ambiguous, damaged) fails alone.
      try {
        if (Find(parent, pathOf(f))) break;
      } catch (const Error&) {
        if (clusters.empty()) throw;
        break;
      }
      if (f.data.size() > kMaxFileSize) {
        if (clusters.empty()) Fail(kDiskFull, Problem::kFileTooLarge, PathText(pathOf(f)), kMaxFileSize);
        break;
      }
      if (!firstName) {
        firstName = PlanName(parent, f.name);
        firstSlots = FreeRun(parent, firstName->EntryCount());
      }
      try {
        clusters.push_back(fat.FindFree(ClustersFor(f.data.size(), cb)));
      } catch (const Error& e) {
        if (e.code != kDiskFull || clusters.empty()) throw;
        break;
      }
      if (files.size() > 1) fat.Reserve(clusters.back());
    }
    WriteNewData(files.first(clusters.size()), clusters);
    for (; made < clusters.size(); ++made) {
      const NewFile& f = files[made];
      // A file made just before may have taken the name, as its alias.
      if (made > 0 && Find(parent, pathOf(f))) break;
      const NewName name = made == 0 ? *firstName : PlanName(parent, f.name);
      // The slots before the FAT: a directory that cannot grow fails the
      // file before it takes any cluster.
      const std::vector<Slot> slots = made == 0 ? firstSlots : FreeRun(parent, name.EntryCount());
      LinkClusters(clusters[made], 0);
      FlushFat();
      RawDirEntry entry =
          NewRawEntry(name.shortName, kAttrArchive, Now(), clusters[made].empty() ? 0 : clusters[made][0]);
      entry.size.set(std::uint32_t(f.data.size()));
      WriteEntries(slots, name, entry);
    }
    fat.DropReservations();
  });
  return made;
}

void Volume::WriteNewData(std::span<const NewFile> files, const std::vector<std::vector<std::uint32_t>>& clusters) {
  const VolumeLayout& l = mounted_->layout;
  const std::size_t cb = l.ClusterBytes();
  // Whole clusters, zeros after each file's end; written up to the end of
  // the last sector that holds data.
  std::vector<std::uint8_t> run;
  std::uint32_t runLba = 0;
  std::size_t used = 0;
  const auto write = [&] {
    if (used > 0) WriteSectors(runLba, std::uint32_t(used / 512), run.data());
    run.clear();
    used = 0;
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string_view data = files[k].data;
    if (data.size() >= kStraightFrom) {
      write();
      WriteFileData(clusters[k], reinterpret_cast<const std::uint8_t*>(data.data()), 0,
                    std::uint32_t(data.size()), 0);
      continue;
    }
    for (std::size_t i = 0; i < clusters[k].size(); ++i) {
      const std::uint32_t lba = l.ClusterLba(clusters[k][i]);
      const bool joins = lba == runLba + run.size() / 512 && run.size() + cb <= kMaxRunBytes &&
                         run.size() - used <= kMaxJoiningZeros;
      if (!run.empty() && !joins) write();
      if (run.empty()) {
        runLba = lba;
        run.reserve(kMaxRunBytes);  // once: growing it would copy it again and again
      }
      const std::size_t from = i * cb, n = std::min(cb, data.size() - from);
      const std::size_t at = run.size();
      run.resize(at + cb, 0);
      std::memcpy(run.data() + at, data.data() + from, n);
      used = at + (n + 511) / 512 * 512;
    }
  }
  write();
}

}  // namespace fat

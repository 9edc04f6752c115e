// The volume's operations that change the disk.
#include <cstring>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

namespace {


}  // namespace

// Runs one change from start to finish. The exclusive hold is taken before Mount, so the state the
// change works from is read under the hold that also covers its writes. A change reports failure
// only by throwing; returning normally counts as done, even when nothing was written.
void Volume::Mutate(const std::function<void()>& change) {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kExclusive);
  Mount();
  RequireWritable();
  try {
    change();
    // Inside a longer hold of ours FSInfo stays unknown until that ends.
    if (!settleAtHoldEnd_) SettleFsInfo();
    Synced();
  } catch (...) {
    // The cached FAT, parsed directories and FSInfo hints may reflect a half-made change, so they
    // are dropped. Sectors already written are not rolled back, which is why the order of writes
    // inside each change matters.
    mounted_.reset();
    throw;
  }
}

std::uint32_t Volume::AllocateDirCluster(const std::uint8_t* firstSector, std::uint32_t linkAfter) {
  Mounted& m = *mounted_;
  const std::uint32_t cluster = m.fat.FindFree(1)[0];
  // The zeros are needed: an entry whose first byte is 0 ends a directory, so old data left in the
  // cluster would be read as entries.
  std::vector<std::uint8_t> data(m.layout.ClusterBytes(), 0);
  if (firstSector) std::memcpy(data.data(), firstSector, 512);
  WriteSectors(m.layout.ClusterLba(cluster), m.layout.sectorsPerCluster, data.data());
  m.fat.Set(cluster, m.fat.EndOfChain());
  // 0 means no link, since cluster numbers start at 2. The new cluster is marked as the end of its
  // chain before another points to it.
  if (linkAfter) m.fat.Set(linkAfter, cluster);
  FlushFat();
  return cluster;
}

// Rounds up: 1025 bytes in 1024-byte clusters give 2, an empty file gives 0.
std::uint32_t Volume::ClustersOf(const RawDirEntry& raw) const {
  return ClustersFor(raw.size.get(), mounted_->layout.ClusterBytes());
}

// `next` is handed over with each cluster, so zeroing `c` does not lose the rest of the chain. In
// a looped chain 5, 6, 5 both are freed, then 5 shows 0 and ends the walk.
void Volume::FreeChain(std::uint32_t first, std::uint32_t limit) {
  FatTable& fat = mounted_->fat;
  // A cluster found free again is where a loop came round: the walk ends.
  fat.Walk(first, limit, [&](std::uint32_t c, std::uint32_t next) {
    if (next == 0) return false;
    fat.Set(c, 0);
    return true;
  });
  FlushFat();
}

bool Volume::IsEmptyDir(const Dir& dir) {
  bool empty = true;
  Scan(dir, [&](const Found& f) {
    // True goes on scanning; the first entry other than "." and ".." settles the answer and stops
    // the scan.
    if (IsDotEntry(f.raw)) return true;
    empty = false;
    return false;
  });
  return empty;
}

void Volume::SetAttributes(const Path& path, std::uint8_t attr) {
  Mutate([&] {
    if (path.empty()) Fail(kAccessDenied);
    const Dir parent = ResolveDir(ParentOf(path));
    std::optional<Found> f = Find(parent, path);
    if (!f) Fail(kFileNotFound);
    // The directory bit must match the entry's own: for a directory, 0x11 is accepted and 0x01
    // refused. Bits outside kSettable are dropped without an error.
    if ((attr & kAttrVolumeLabel) || (attr & kAttrDirectory) != (f->raw.attr & kAttrDirectory)) Fail(kAccessDenied);
    constexpr std::uint8_t kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    f->raw.attr = std::uint8_t((f->raw.attr & kAttrDirectory) | (attr & kSettable));
    WriteRaw(f->slot, f->raw);
  });
}

void Volume::SetStamp(const Path& path, DosStamp stamp) {
  Mutate([&] {
    if (path.empty()) Fail(kAccessDenied);  // the root has no entry to hold one
    const Dir parent = ResolveDir(ParentOf(path));
    std::optional<Found> f = Find(parent, path);
    if (!f) Fail(kFileNotFound);
    f->raw.date.set(stamp.date);
    f->raw.time.set(stamp.time);
    // Find returned a copy, so the new stamp counts only once it is written back to the slot.
    WriteRaw(f->slot, f->raw);
  });
}

// Modes other than Create only look the entry up. Create empties an existing file or adds a new
// entry inside Mutate, while this outer hold lasts until the File is made from the resulting slot.
std::unique_ptr<File> Volume::Open(const Path& path, OpenMode mode) {
  const bios::ImageLock::Guard hold =
      Hold(mode == OpenMode::Create ? bios::LockMode::kExclusive : bios::LockMode::kShared);
  Mount();
  if (path.empty()) Fail(kAccessDenied);
  if (mode != OpenMode::Create) {
    const Dir parent = ResolveDir(ParentOf(path));
    const std::optional<Found> f = Find(parent, path);
    if (!f) Fail(kFileNotFound);
    if (f->raw.attr & kAttrDirectory) Fail(kAccessDenied);
    if (mode != OpenMode::Read) {
      RequireWritable();
      if (f->raw.attr & kAttrReadOnly) Fail(kAccessDenied);
    }
    ShortName stored;
    std::memcpy(stored.data(), f->raw.name, stored.size());
    return std::unique_ptr<File>(
        new File(*this, f->slot.lba, f->slot.index, stored, mode, mounted_->mediaId, PathText(path)));
  }
  Slot slot;
  ShortName stored;
  Mutate([&] {
    const Dir parent = ResolveDir(ParentOf(path));
    std::optional<Found> f = Find(parent, path);
    if (f) {
      if (f->raw.attr & (kAttrDirectory | kAttrReadOnly)) Fail(kAccessDenied);
      // Emptied: the entry lets go of its clusters before they are freed.
      const std::uint32_t first = ClusterOf(f->raw);
      // Keeps the old size for ClustersOf below. With 1024-byte clusters a 3000-byte file needs a
      // limit of 3, while the changed entry would give 0.
      const RawDirEntry emptied = f->raw;
      const DosStamp now = Now();
      f->raw.size.set(0);
      SetFirstCluster(f->raw, 0, mounted_->layout.fatBits);
      f->raw.time.set(now.time);
      f->raw.date.set(now.date);
      f->raw.attr |= kAttrArchive;
      WriteRaw(f->slot, f->raw);
      FreeChain(first, ClustersOf(emptied));
      slot = f->slot;
      std::memcpy(stored.data(), f->raw.name, stored.size());
    } else {
      const NewName name = PlanName(parent, path.back());
      stored = name.shortName;
      // A new file starts with size 0 and first cluster 0, so it owns no clusters yet.
      slot = AddEntry(parent, name, NewRawEntry(stored, kAttrArchive, Now(), 0));
    }
  });
  return std::unique_ptr<File>(new File(*this, slot.lba, slot.index, stored, mode, mounted_->mediaId, PathText(path)));
}

void Volume::Remove(const Path& path) {
  Mutate([&] {
    if (path.empty()) Fail(kFileNotFound);
    const Dir parent = ResolveDir(ParentOf(path));
    const std::optional<Found> f = Find(parent, path);
    if (!f) Fail(kFileNotFound);
    if (f->raw.attr & (kAttrDirectory | kAttrReadOnly)) Fail(kAccessDenied);
    // The entry goes before its clusters: stopping in between leaves clusters marked used that no
    // entry names, not an entry pointing at free ones. `f` is a copy and still knows its first
    // cluster.
    DeleteEntry(*f);
    FreeChain(ClusterOf(f->raw), ClustersOf(f->raw));
  });
}

void Volume::Rename(const Path& from, const Path& to) {
  Mutate([&] {
    if (from.empty() || to.empty()) Fail(kAccessDenied);
    const Dir fromParent = ResolveDir(ParentOf(from));
    const std::optional<Found> f = Find(fromParent, from);
    if (!f) Fail(kFileNotFound);
    std::vector<std::uint32_t> visited;
    const Dir toParent = ResolveDir(ParentOf(to), &visited);
    const bool isDir = f->raw.attr & kAttrDirectory;
    // A directory cannot move into itself or below itself.
    if (isDir)
      for (std::uint32_t c : visited)
        if (c == ClusterOf(f->raw)) Fail(kAccessDenied);
    const bool sameDir = toParent == fromParent;
    const std::optional<Found> existing = Find(toParent, to);
    // The one entry that may already bear the new name is the renamed one itself, so changing only
    // the case of a name works.
    if (existing && !(sameDir && existing->slot == f->slot)) Fail(kAccessDenied);
    const NewName name = PlanName(toParent, to.back(), sameDir ? &*f : nullptr);
    // All the entry's slots in disk order, the short entry last; the in-place path relies on this
    // by reusing slots from the end.
    std::vector<Slot> old = f->longSlots;
    old.push_back(f->slot);
    const std::size_t needed = name.EntryCount();
    if (sameDir && needed <= old.size()) {
      // In place: the short entry keeps its slot (and open files their
      // entry); long-name slots it no longer needs are freed first.
      for (std::size_t i = 0; i + needed < old.size(); ++i) MarkDeleted(old[i]);
      if (needed == old.size()) {
        std::uint32_t maxEntries = 0;
        // No slot was freed in front here, so whatever lies before the run touches it directly.
        // The number passed is the run's first slot: position 9 with 3 long-name slots gives 6.
        FreeStrayLongNamesBefore(DirSectors(fromParent, maxEntries), f->position - std::uint32_t(f->longSlots.size()));
      }
      WriteEntries(std::vector<Slot>(old.end() - long(needed), old.end()), name, f->raw);
      return;
    }
    // Elsewhere: the new entries first, so an interruption leaves the file
    // reachable; then a moved directory's "..", then the old entries.
    AddEntry(toParent, name, f->raw);
    const std::uint32_t moved = ClusterOf(f->raw);
    // The range check comes before ClusterLba, which needs a real cluster number. ".." is the
    // second entry of the directory's first sector, hence index 1.
    if (isDir && !sameDir && moved >= 2 && moved <= mounted_->layout.MaxCluster()) {
      const Slot dotDot{mounted_->layout.ClusterLba(moved), 1};
      RawDirEntry raw;
      ReadRaw(dotDot, raw);
      if (std::memcmp(raw.name, kDotDotName.data(), kDotDotName.size()) == 0) {
        // ".." names the root as cluster 0, on FAT32 too.
        SetFirstCluster(raw, toParent.root ? 0 : toParent.firstCluster, mounted_->layout.fatBits);
        WriteRaw(dotDot, raw);
      }
    }
    // Only the old name goes; the clusters now belong to the new entry and must not be freed.
    DeleteEntry(*f);
  });
}

void Volume::MakeDir(const Path& path) {
  Mutate([&] {
    if (path.empty()) Fail(kAccessDenied);
    const Dir parent = ResolveDir(ParentOf(path));
    if (Find(parent, path)) Fail(kAccessDenied);
    const NewName name = PlanName(parent, path.back());
    // The slots first: growing the parent may take the cluster found next.
    const std::vector<Slot> slots = FreeRun(parent, name.EntryCount());
    const DosStamp now = Now();
    // AllocateDirCluster asks for a free cluster again and must get this same one, because "."
    // already holds its number. Nothing that changes the FAT may come between the two calls.
    const std::uint32_t cluster = mounted_->fat.FindFree(1)[0];
    std::vector<std::uint8_t> first(512, 0);
    const RawDirEntry dot = NewRawEntry(kDotName, kAttrDirectory, now, cluster);
    const RawDirEntry dotDot = NewRawEntry(kDotDotName, kAttrDirectory, now, parent.root ? 0 : parent.firstCluster);
    std::memcpy(first.data(), &dot, sizeof dot);
    std::memcpy(first.data() + sizeof dot, &dotDot, sizeof dotDot);
    AllocateDirCluster(first.data(), 0);
    // Written last, so the name appears only once the directory it points to is complete.
    WriteEntries(slots, name, NewRawEntry(name.shortName, kAttrDirectory, now, cluster));
  });
}

void Volume::RemoveDir(const Path& path) {
  Mutate([&] {
    if (path.empty()) Fail(kAccessDenied);
    const Dir parent = ResolveDir(ParentOf(path));
    const std::optional<Found> f = Find(parent, path);
    if (!f || !(f->raw.attr & kAttrDirectory)) Fail(kPathNotFound);
    if (!IsEmptyDir(DirOf(f->raw))) Fail(kAccessDenied);
    DeleteEntry(*f);
    // No limit is taken from the size: MakeDir leaves a directory's size at 0, so ClustersOf would
    // give 0.
    FreeChain(ClusterOf(f->raw));
  });
}

// Needs a mounted volume. Without a BPB or the extended signature the boot sector has no label
// field to fill, and nothing is written.
void Volume::SetBootLabel(const ShortName& label) {
  const VolumeLayout& l = mounted_->layout;
  if (!l.hasBpb) return;
  std::vector<std::uint8_t> boot = ReadSector(0);
  // Read where its DOS 4 fields hold this volume's extension.
  RawBootSector b;
  std::memcpy(&b, boot.data() + ExtensionShift(l), sizeof b);
  if (b.extendedSignature != kExtendedBootSignature) return;
  std::memcpy(b.volumeLabel, label.data(), label.size());
  std::memcpy(boot.data() + ExtensionShift(l), &b, sizeof b);
  WriteSector(0, boot.data());
  // The FAT32 backup boot sector stays a copy of the boot sector.
  if (l.backupBootSector) WriteSector(l.backupBootSector, boot.data());
}

void Volume::DeleteLabel() {
  Mutate([&] {
    const std::optional<Found> f = FindLabel();
    // Having no label is not an error, and the boot sector then stays as it is.
    if (!f) return;
    DeleteEntry(*f);
    SetBootLabel(kNoLabel);
  });
}

void Volume::CreateLabel(const std::string& label) {
  Mutate([&] {
    const std::optional<ShortName> name = LabelName(label);
    if (!name) Fail(kPathNotFound);
    // An existing label is not replaced; it has to be deleted first.
    if (FindLabel()) Fail(kAccessDenied);
    const Slot slot = FreeRun(RootDir(), 1).front();
    WriteRaw(slot, NewRawEntry(*name, kAttrVolumeLabel, Now(), 0));
    SetBootLabel(*name);
  });
}

}  // namespace fat

// The volume's mounting, sector access, directory scanning and the
// operations that only read.
#include <cstring>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

Volume::Volume(BlockDevice& device, Clock clock) : device_(device), clock_(std::move(clock)) {}

Volume::~Volume() = default;

bios::ImageLock::Guard Volume::Hold(bios::LockMode mode) {
  bios::ImageLock::Guard hold = device_.Hold(mode);
  if (!hold.Held()) Fail(kSharingViolation, Problem::kImageInUse, device_.ImageName());
  return hold;
}

Volume::Mounted& Volume::Mount() {
  if (!device_.Present()) {
    mounted_.reset();
    Fail(kNotReady);
  }
  const std::uint64_t changes = device_.Poll();
  if (!device_.Present()) {
    mounted_.reset();
    Fail(kNotReady);
  }
  if (mounted_ && mounted_->changes == changes) return *mounted_;
  mounted_.reset();
  const std::uint32_t sectors = device_.SectorCount();
  std::vector<std::uint8_t> sector(512);
  if (const std::uint8_t s = device_.Read(0, 1, sector.data())) Fail(ErrorOfBiosStatus(s, false));
  std::optional<VolumeLayout> layout = ParseBootSector(sector, sectors);
  // An image cut short (a copy that stopped early) lacks part of its file
  // system: what it lists and how much room it has would be wrong, and a
  // write could put a file where nothing can be read back.
  const std::optional<VolumeLayout> whole = layout ? layout : ParseBootSector(sector, UINT32_MAX);
  if (whole && sectors < whole->totalSectors) FailShortImage(whole->totalSectors, sectors);
  if (!layout && sectors > 1 && device_.Read(1, 1, sector.data()) == 0) layout = LayoutFromFatId(sector, sectors);
  if (!layout) Fail(kGeneralFailure);
  // The first copy of the FAT that reads; DOS falls back on the later ones.
  std::vector<std::uint8_t> table(std::size_t(layout->sectorsPerFat) * 512);
  std::uint8_t status = 0;
  for (std::uint32_t k = 0; k < layout->numFats; ++k) {
    status = device_.Read(layout->fatStart + k * layout->sectorsPerFat, layout->sectorsPerFat, table.data());
    if (status == 0) break;
  }
  if (status != 0) Fail(ErrorOfBiosStatus(status, false));
  mounted_ = std::make_unique<Mounted>(Mounted{*layout, FatTable(*layout, std::move(table)), changes,
                                               device_.MediaId()});
  return *mounted_;
}

bool Volume::Ready() {
  try {
    const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
    Mount();
    return true;
  } catch (const Error&) {
    return false;
  }
}

VolumeLayout Volume::Layout() {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
  return Mount().layout;
}

void Volume::RequireWritable() {
  if (device_.WriteProtected()) Fail(kWriteProtected);
}

void Volume::Synced() {
  if (mounted_) mounted_->changes = device_.Poll();
}

DosStamp Volume::Now() const { return StampOf(clock_ ? clock_() : std::time(nullptr)); }

std::vector<std::uint8_t> Volume::ReadSector(std::uint32_t lba) {
  std::vector<std::uint8_t> data(512);
  if (const std::uint8_t s = device_.Read(lba, 1, data.data())) Fail(ErrorOfBiosStatus(s, false));
  return data;
}

void Volume::WriteSector(std::uint32_t lba, const std::uint8_t* data) { WriteSectors(lba, 1, data); }

void Volume::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (const std::uint8_t s = device_.Read(lba, count, out)) Fail(ErrorOfBiosStatus(s, false));
}

void Volume::WriteSectors(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data) {
  if (const std::uint8_t s = device_.Write(lba, count, data)) Fail(ErrorOfBiosStatus(s, true));
}

void Volume::ReadRaw(const Slot& slot, RawDirEntry& out) {
  const std::vector<std::uint8_t> data = ReadSector(slot.lba);
  std::memcpy(&out, data.data() + slot.index * sizeof(RawDirEntry), sizeof out);
}

void Volume::WriteRaw(const Slot& slot, const RawDirEntry& entry) {
  std::vector<std::uint8_t> data = ReadSector(slot.lba);
  std::memcpy(data.data() + slot.index * sizeof(RawDirEntry), &entry, sizeof entry);
  WriteSector(slot.lba, data.data());
}

void Volume::FlushFat() {
  Mounted& m = *mounted_;
  // Runs of changed sectors, each written to every copy in one transfer.
  const std::set<std::uint32_t>& dirty = m.fat.DirtySectors();
  for (auto it = dirty.begin(); it != dirty.end();) {
    const std::uint32_t first = *it;
    std::uint32_t count = 1;
    for (++it; it != dirty.end() && *it == first + count; ++it) ++count;
    for (std::uint32_t k = 0; k < m.layout.numFats; ++k)
      WriteSectors(m.layout.fatStart + k * m.layout.sectorsPerFat + first, count,
                   m.fat.Bytes().data() + std::size_t(first) * 512);
  }
  m.fat.ClearDirty();
}

Volume::Dir Volume::RootDir() { return Dir{true, 0}; }

Volume::Dir Volume::DirOf(const RawDirEntry& entry) {
  // A subdirectory always has a cluster; 0 would mean the root, which no
  // entry other than ".." may name.
  if (entry.firstCluster.get() == 0) Fail(kGeneralFailure);
  return Dir{false, entry.firstCluster.get()};
}

std::vector<std::uint32_t> Volume::DirSectors(const Dir& dir, std::uint32_t& maxEntries) {
  const VolumeLayout& l = mounted_->layout;
  std::vector<std::uint32_t> sectors;
  if (dir.root) {
    for (std::uint32_t i = 0; i < l.rootSectors; ++i) sectors.push_back(l.rootStart + i);
    maxEntries = l.rootEntries;
  } else {
    for (std::uint32_t c : mounted_->fat.Chain(dir.firstCluster))
      for (std::uint32_t i = 0; i < l.sectorsPerCluster; ++i) sectors.push_back(l.ClusterLba(c) + i);
    maxEntries = std::uint32_t(sectors.size() * kEntriesPerSector);
  }
  return sectors;
}

void Volume::Scan(const Dir& dir, const std::function<bool(const Found&)>& fn) {
  std::uint32_t maxEntries = 0;
  const std::vector<std::uint32_t> sectors = DirSectors(dir, maxEntries);
  // The long-name entries seen since the last short entry: a run counts
  // only when its ordinals descend to 1 and its checksums match the short
  // name that follows it.
  std::vector<Slot> run;
  std::vector<RawLongNameEntry> parts;
  std::uint8_t runChecksum = 0;
  int expected = -1;
  std::uint32_t n = 0;
  for (std::uint32_t lba : sectors) {
    const std::vector<std::uint8_t> data = ReadSector(lba);
    for (std::uint32_t i = 0; i < kEntriesPerSector; ++i, ++n) {
      if (n >= maxEntries) return;
      Found f;
      std::memcpy(&f.raw, data.data() + i * sizeof(RawDirEntry), sizeof f.raw);
      f.slot = {lba, i};
      if (f.raw.name[0] == kEntryFree) return;
      if (f.raw.name[0] == kEntryDeleted) {
        run.clear();
        continue;
      }
      if (f.raw.attr == kAttrLongName) {
        RawLongNameEntry ln;
        std::memcpy(&ln, &f.raw, sizeof ln);
        // Sequence numbers run from 1 to 20 (255 characters); any other
        // bit than the 0x40 mark makes the entry no part of a run.
        const int ordinal = ln.ordinal & ~0x40;
        if (ordinal < 1 || ordinal > int(kMaxLongNameEntries)) {
          run.clear();
        } else if (ln.ordinal & 0x40) {
          run.assign(1, f.slot);
          parts.assign(1, ln);
          runChecksum = ln.checksum;
          expected = ordinal - 1;
        } else if (!run.empty() && ordinal == expected && ln.checksum == runChecksum) {
          run.push_back(f.slot);
          parts.push_back(ln);
          --expected;
        } else {
          run.clear();
        }
        continue;
      }
      const bool label = f.raw.attr & kAttrVolumeLabel;
      f.damaged = !label && !IsDotEntry(f.raw) && !IsValidStoredName(f.raw.name);
      if (!run.empty() && expected == 0 && runChecksum == LongNameChecksum(f.raw.name) && !label) {
        f.longSlots = run;
        // A long name that spells no valid name (bad UTF-16, a path
        // separator, a control character) is as damaged as a bad 8.3 name.
        const std::optional<std::string> name = DecodeLongName(parts);
        if (name && IsValidLongName(*name)) {
          f.longName = *name;
        } else {
          f.damaged = true;
          f.damagedLongName = name.value_or("");
        }
      }
      run.clear();
      if (!fn(f)) return;
    }
  }
}

std::optional<Volume::Found> Volume::FindLabel() {
  std::optional<Found> result;
  Scan(RootDir(), [&](const Found& f) {
    if (!(f.raw.attr & kAttrVolumeLabel)) return true;
    result = f;
    return false;
  });
  return result;
}

bool Volume::RunsInto(std::uint32_t first, const std::set<std::uint32_t>& held) const {
  const FatTable& fat = mounted_->fat;
  std::set<std::uint32_t> seen;
  for (std::uint32_t c = first; c >= 2 && c <= mounted_->layout.MaxCluster() && seen.insert(c).second;) {
    if (held.count(c)) return true;
    const std::uint32_t next = fat.Get(c);
    if (next == 0 || fat.IsEnd(next)) break;
    c = next;
  }
  return false;
}

Volume::Dir Volume::ResolveDir(const Path& path, std::vector<std::uint32_t>* visited, std::set<std::uint32_t>* held) {
  Dir dir = RootDir();
  std::set<std::uint32_t> own;
  std::set<std::uint32_t>& clusters = held ? *held : own;
  clusters.clear();
  for (std::size_t i = 0; i < path.size(); ++i) {
    const std::optional<Found> f = Find(dir, Path(path.begin(), path.begin() + long(i) + 1));
    if (!f || !(f->raw.attr & kAttrDirectory)) Fail(kPathNotFound);
    dir = DirOf(f->raw);
    // A directory whose clusters belong to one it lies in: the path runs in
    // a loop, however deep it is followed.
    if (RunsInto(dir.firstCluster, clusters))
      Fail(kGeneralFailure, Problem::kDirectoryLoop, PathText(Path(path.begin(), path.begin() + long(i) + 1)));
    for (std::uint32_t c : mounted_->fat.Chain(dir.firstCluster)) clusters.insert(c);
    if (visited) visited->push_back(dir.firstCluster);
  }
  return dir;
}

Entry Volume::EntryOf(const Found& f) {
  const RawDirEntry& raw = f.raw;
  Entry e;
  e.name = f.Name();
  e.shortName = DecodeName(raw.name);
  e.attr = raw.attr;
  e.size = (raw.attr & (kAttrDirectory | kAttrVolumeLabel)) ? 0 : raw.size.get();
  e.stamp = {raw.date.get(), raw.time.get()};
  e.firstCluster = raw.firstCluster.get();
  e.location = std::uint64_t(f.slot.lba) * kEntriesPerSector + f.slot.index;
  return e;
}

std::vector<Entry> Volume::List(const Path& dir) {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
  Mount();
  std::set<std::uint32_t> held;
  const Dir d = ResolveDir(dir, nullptr, &held);
  std::vector<Entry> entries;
  Scan(d, [&](const Found& f) {
    // Labels belong to the root; one found elsewhere is not a file.
    if (IsDotEntry(f.raw) || ((f.raw.attr & kAttrVolumeLabel) && !d.root)) return true;
    // An entry that cannot be a path component, or a subdirectory that is
    // this directory or one it lies in, makes the listing fail: whoever walks
    // the tree stops here, before changing anything below it.
    if (f.damaged) f.FailDamaged(dir);
    if ((f.raw.attr & kAttrDirectory) && (f.raw.firstCluster.get() == 0 || RunsInto(f.raw.firstCluster.get(), held))) {
      Path at = dir;
      at.push_back(f.Name());
      Fail(kGeneralFailure, Problem::kDirectoryLoop, PathText(at));
    }
    entries.push_back(EntryOf(f));
    return true;
  });
  return entries;
}

std::optional<Entry> Volume::Lookup(const Path& path) {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
  Mount();
  if (path.empty()) {
    Entry root;
    root.attr = kAttrDirectory;
    return root;
  }
  const Dir parent = ResolveDir(Path(path.begin(), path.end() - 1));
  const std::optional<Found> f = Find(parent, path);
  if (!f) return std::nullopt;
  return EntryOf(*f);
}

Space Volume::FreeSpace() {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
  Mounted& m = Mount();
  return Space{m.layout.sectorsPerCluster, 512, m.fat.CountFree(), m.layout.clusterCount};
}

std::uint8_t Volume::MediaDescriptor() {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
  return Mount().layout.media;
}

std::optional<std::string> Volume::Label() {
  const bios::ImageLock::Guard hold = Hold(bios::LockMode::kShared);
  Mount();
  const std::optional<Found> f = FindLabel();
  if (!f) return std::nullopt;
  std::string label(reinterpret_cast<const char*>(f->raw.name), 11);
  if (std::uint8_t(label[0]) == kEntryE5Escape) label[0] = char(kEntryDeleted);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

}  // namespace fat

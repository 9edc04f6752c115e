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
  if (hold.Fresh()) {
    settleAtHoldEnd_ = true;
    hold.OnRelease([this] { EndOfHold(); });
  }
  return hold;
}

void Volume::EndOfHold() {
  settleAtHoldEnd_ = false;
  if (!mounted_) return;
  // Runs as the hold is released: a failure here cannot be reported, and
  // leaves FSInfo saying unknown, which is never wrong.
  try {
    SettleFsInfo();
    Synced();
  } catch (...) {
    mounted_.reset();
  }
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
  std::string refused;
  std::optional<VolumeLayout> layout = CheckBootSector(sector, sectors, &refused);
  // An image cut short (a copy that stopped early) lacks part of its file
  // system: what it lists and how much room it has would be wrong, and a
  // write could put a file where nothing can be read back.
  const std::optional<VolumeLayout> whole = layout ? layout : ParseBootSector(sector, UINT32_MAX);
  if (whole && sectors < whole->totalSectors) FailShortImage(whole->totalSectors, sectors);
  if (!layout && sectors > 1 && device_.Read(1, 1, sector.data()) == 0) layout = LayoutFromFatId(sector, sectors);
  if (!layout) FailBootSector(refused);
  auto m = std::make_unique<Mounted>(*layout, device_, changes, device_.MediaId(), ++mounts_);
  // The FAT's first sectors (a floppy's whole FAT): a disk whose FAT
  // cannot be read is refused here, not halfway through a change.
  m->fat.Get(2);
  LoadFsInfo(*m);
  m->fat.BeforeWrite([this] { MarkFsInfoUnknown(); });
  mounted_ = std::move(m);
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
  ReadSectorTo(lba, data.data());
  return data;
}

void Volume::ReadSectorTo(std::uint32_t lba, std::uint8_t* out) {
  if (const SectorCache::Sector* held = mounted_ ? mounted_->sectors.Find(lba) : nullptr) {
    std::copy(held->begin(), held->end(), out);
    return;
  }
  if (const std::uint8_t s = device_.Read(lba, 1, out)) Fail(ErrorOfBiosStatus(s, false));
  if (mounted_) mounted_->sectors.Put(lba, out);
}

void Volume::Prefetch(const std::vector<std::uint32_t>& sectors) {
  constexpr std::uint32_t kMaxRun = 256;
  std::vector<std::uint8_t> run;
  for (std::size_t k = 0; k < sectors.size();) {
    std::uint32_t n = 1;
    while (k + n < sectors.size() && n < kMaxRun && sectors[k + n] == sectors[k] + n) ++n;
    if (!mounted_->sectors.Find(sectors[k])) {
      run.resize(std::size_t(n) * 512);
      ReadSectors(sectors[k], n, run.data());
      for (std::uint32_t i = 0; i < n; ++i) mounted_->sectors.Put(sectors[k] + i, run.data() + std::size_t(i) * 512);
    }
    k += n;
  }
}

void Volume::WriteSector(std::uint32_t lba, const std::uint8_t* data) {
  WriteSectors(lba, 1, data);
  if (mounted_) mounted_->sectors.Put(lba, data);
}

void Volume::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (const std::uint8_t s = device_.Read(lba, count, out)) Fail(ErrorOfBiosStatus(s, false));
}

void Volume::WriteSectors(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data) {
  if (mounted_) NoteDirWrite(lba, count, data);
  if (const std::uint8_t s = device_.Write(lba, count, data)) Fail(ErrorOfBiosStatus(s, true));
  if (mounted_) mounted_->sectors.Update(lba, count, data);
}

void Volume::ReadRaw(const Slot& slot, RawDirEntry& out) {
  SectorCache::Sector data;
  ReadSectorTo(slot.lba, data.data());
  std::memcpy(&out, data.data() + slot.index * sizeof(RawDirEntry), sizeof out);
}

void Volume::WriteRaw(const Slot& slot, const RawDirEntry& entry) {
  SectorCache::Sector data;
  ReadSectorTo(slot.lba, data.data());
  std::memcpy(data.data() + slot.index * sizeof(RawDirEntry), &entry, sizeof entry);
  WriteSector(slot.lba, data.data());
}

std::uint32_t Volume::ClusterOf(const RawDirEntry& raw) const { return FirstCluster(raw, mounted_->layout.fatBits); }

Volume::Dir Volume::RootDir() {
  const VolumeLayout& l = mounted_->layout;
  return Dir{true, l.RootIsChain() ? l.rootCluster : 0};
}

Volume::Dir Volume::DirOf(const RawDirEntry& entry) {
  // A subdirectory always has a cluster; 0 would mean the root, which no
  // entry other than ".." may name.
  if (ClusterOf(entry) == 0) Fail(kGeneralFailure);
  return Dir{false, ClusterOf(entry)};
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

bool Volume::RunsInto(std::uint32_t first, const std::set<std::uint32_t>& held) {
  bool meets = false;
  mounted_->fat.Walk(first, UINT32_MAX, [&](std::uint32_t c, std::uint32_t) {
    meets = held.count(c) > 0;
    return !meets;
  });
  return meets;
}

Volume::Dir Volume::ResolveDir(const Path& path, std::vector<std::uint32_t>* visited, std::set<std::uint32_t>* held) {
  Dir dir = RootDir();
  std::set<std::uint32_t> own;
  std::set<std::uint32_t>& clusters = held ? *held : own;
  clusters.clear();
  // A FAT32 root is a chain too: a directory that runs into it is a loop.
  if (mounted_->layout.RootIsChain())
    for (std::uint32_t c : mounted_->fat.Chain(dir.firstCluster)) clusters.insert(c);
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

Entry Volume::EntryOf(const Found& f) const {
  const RawDirEntry& raw = f.raw;
  Entry e;
  e.name = f.Name();
  e.shortName = DecodeName(raw.name);
  e.attr = raw.attr;
  e.size = (raw.attr & (kAttrDirectory | kAttrVolumeLabel)) ? 0 : raw.size.get();
  e.stamp = {raw.date.get(), raw.time.get()};
  e.firstCluster = ClusterOf(raw);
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
    if ((f.raw.attr & kAttrDirectory) && (ClusterOf(f.raw) == 0 || RunsInto(ClusterOf(f.raw), held))) {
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

// Reading directories: their sectors, their entries with the long names
// that belong to them, and the entries of the directories read last, kept
// and read again only from the first sector written since.
#include <algorithm>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

std::vector<std::uint32_t> Volume::DirSectors(const Dir& dir, std::uint32_t& maxEntries) {
  const VolumeLayout& l = mounted_->layout;
  std::vector<std::uint32_t> sectors;
  if (dir.root && !l.RootIsChain()) {
    for (std::uint32_t i = 0; i < l.rootSectors; ++i) sectors.push_back(l.rootStart + i);
    maxEntries = l.rootEntries;
  } else {
    for (std::uint32_t c : mounted_->fat.Chain(dir.firstCluster))
      for (std::uint32_t i = 0; i < l.sectorsPerCluster; ++i) sectors.push_back(l.ClusterLba(c) + i);
    maxEntries = std::uint32_t(sectors.size() * kEntriesPerSector);
  }
  return sectors;
}

void Volume::ParseDir(const std::vector<std::uint32_t>& sectors, std::uint32_t maxEntries, std::uint32_t from,
                      ParsedDir& into) {
  const std::size_t firstSector = from / kEntriesPerSector;
  if (firstSector >= sectors.size()) return;
  Prefetch(std::vector<std::uint32_t>(sectors.begin() + long(firstSector), sectors.end()));
  // The long-name entries seen since the last short entry: a run counts
  // only when its ordinals descend to 1 and its checksums match the short
  // name that follows it.
  std::vector<Slot> run;
  std::vector<RawLongNameEntry> parts;
  std::uint8_t runChecksum = 0;
  int expected = -1;
  std::uint32_t n = std::uint32_t(firstSector * kEntriesPerSector);
  SectorCache::Sector data;
  for (std::size_t k = firstSector; k < sectors.size(); ++k) {
    const std::uint32_t lba = sectors[k];
    ReadSectorTo(lba, data.data());
    for (std::uint32_t i = 0; i < kEntriesPerSector; ++i, ++n) {
      if (n < from) continue;
      if (n >= maxEntries) return;
      Found f;
      std::memcpy(&f.raw, data.data() + i * sizeof(RawDirEntry), sizeof f.raw);
      f.slot = {lba, i};
      f.position = n;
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
      into.Append(std::move(f));
    }
  }
}


const std::vector<Volume::Found>& Volume::Parsed(const Dir& dir) { return ParsedEntry(dir).entries; }

Volume::ParsedDir& Volume::ParsedEntry(const Dir& dir) {
  std::uint32_t maxEntries = 0;
  std::vector<std::uint32_t> sectors = DirSectors(dir, maxEntries);
  std::list<ParsedDir>& kept = mounted_->parsed;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const ParsedDir& p) { return p.dir == dir; });
  if (it != kept.end() && it->sectors != sectors) {
    // A directory grown by clusters is read on from its old end; one
    // whose chain changed otherwise is read afresh.
    const bool grown = sectors.size() > it->sectors.size() &&
                       std::equal(it->sectors.begin(), it->sectors.end(), sectors.begin());
    if (grown) {
      it->changedFrom = std::min(it->changedFrom, std::uint32_t(it->sectors.size() * kEntriesPerSector));
      it->SetSectors(std::move(sectors));
    } else {
      kept.erase(it);
      it = kept.end();
    }
  }
  if (it == kept.end()) {
    if (kept.size() >= kParsedDirs) kept.pop_back();
    kept.emplace_front();
    it = kept.begin();
    it->dir = dir;
    it->SetSectors(std::move(sectors));
    it->changedFrom = 0;
  }
  kept.splice(kept.begin(), kept, it);
  ParsedDir& p = kept.front();
  if (p.changedFrom != ParsedDir::kUnchanged) {
    // Entries whose short entry lies before the first slot written stay as
    // they are; reading resumes right after the last of them, where no
    // long-name run can be pending.
    const std::uint32_t changed = p.changedFrom;
    const auto firstChanged = std::find_if(p.entries.begin(), p.entries.end(),
                                           [&](const Found& f) { return f.position >= changed; });
    const std::uint32_t from = firstChanged == p.entries.begin() ? 0 : std::prev(firstChanged)->position + 1;
    p.EraseFrom(std::size_t(firstChanged - p.entries.begin()));
    p.changedFrom = ParsedDir::kUnchanged;
    ParseDir(p.sectors, maxEntries, from, p);
  }
  return p;
}

namespace {

std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = UpperAscii(c);
  return s;
}

ShortName FoldedShort(const std::uint8_t (&raw)[11]) {
  ShortName s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::uint8_t(UpperAscii(char(raw[i])));
  return s;
}

}  // namespace

std::vector<std::string> Volume::ParsedDir::NameKeys(const Found& f) {
  std::vector<std::string> keys{Folded(DecodeName(f.raw.name))};
  if (!f.longName.empty()) keys.push_back(Folded(f.longName));
  if (!f.damagedLongName.empty()) keys.push_back(Folded(f.damagedLongName));
  return keys;
}

void Volume::ParsedDir::Index(std::uint32_t k) {
  for (std::string& key : NameKeys(entries[k])) byName.emplace(std::move(key), k);
  shortNames.insert(FoldedShort(entries[k].raw.name));
}

void Volume::ParsedDir::MakeIndex() {
  if (indexed) return;
  for (std::uint32_t k = 0; k < entries.size(); ++k) Index(k);
  indexed = true;
}

void Volume::ParsedDir::Append(Found f) {
  entries.push_back(std::move(f));
  if (indexed) Index(std::uint32_t(entries.size() - 1));
}

void Volume::ParsedDir::EraseFrom(std::size_t from) {
  for (std::size_t k = from; indexed && k < entries.size(); ++k) {
    for (const std::string& key : NameKeys(entries[k])) {
      auto [lo, hi] = byName.equal_range(key);
      for (auto it = lo; it != hi; ++it)
        if (it->second == k) {
          byName.erase(it);
          break;
        }
    }
    shortNames.erase(shortNames.find(FoldedShort(entries[k].raw.name)));
  }
  entries.erase(entries.begin() + long(from), entries.end());
}

std::vector<std::uint32_t> Volume::ParsedDir::Candidates(std::string_view name) const {
  std::vector<std::uint32_t> found;
  std::vector<std::string> keys{Folded(name)};
  // A name whose 8.3 form decodes otherwise ("README." is README).
  if (const std::optional<ShortName> stored = LookupName(name)) {
    std::uint8_t raw[11];
    std::copy(stored->begin(), stored->end(), raw);
    keys.push_back(Folded(DecodeName(raw)));
  }
  for (const std::string& key : keys) {
    auto [lo, hi] = byName.equal_range(key);
    for (auto it = lo; it != hi; ++it) found.push_back(it->second);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void Volume::ParsedDir::SetSectors(std::vector<std::uint32_t> list) {
  sectors = std::move(list);
  byLba.clear();
  for (std::uint32_t k = 0; k < sectors.size(); ++k) byLba.emplace_back(sectors[k], k);
  std::sort(byLba.begin(), byLba.end());
}

namespace {

// The first slot of a directory sector that `written` changes (a full
// sector's worth when it changes none); 0 when `held` is unknown.
std::uint32_t FirstChangedSlot(const SectorCache::Sector* held, const std::uint8_t* written) {
  if (!held) return 0;
  std::uint32_t slot = 0;
  while (slot < kEntriesPerSector && std::memcmp(held->data() + slot * sizeof(RawDirEntry),
                                                 written + slot * sizeof(RawDirEntry), sizeof(RawDirEntry)) == 0)
    ++slot;
  return slot;
}

}  // namespace

void Volume::NoteDirWrite(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data) {
  const std::uint64_t end = std::uint64_t(lba) + count;
  for (ParsedDir& p : mounted_->parsed)
    for (auto it = std::lower_bound(p.byLba.begin(), p.byLba.end(), std::make_pair(lba, 0u));
         it != p.byLba.end() && it->first < end; ++it) {
      const std::uint32_t slot =
          FirstChangedSlot(mounted_->sectors.Find(it->first), data + std::size_t(it->first - lba) * 512);
      if (slot < kEntriesPerSector) p.changedFrom = std::min(p.changedFrom, it->second * kEntriesPerSector + slot);
    }
}

void Volume::Scan(const Dir& dir, const std::function<bool(const Found&)>& fn) {
  const std::vector<Found>& entries = Parsed(dir);
  for (std::size_t k = 0; k < entries.size(); ++k)
    if (!fn(entries[k])) return;
}

}  // namespace fat

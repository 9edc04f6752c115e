// Directory entries of the volume: the names new entries are stored under
// (an 8.3 name, or long-name entries and an alias), the free slots they
// take, and writing and deleting them.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

Volume::NewName Volume::PlanName(const Dir& dir, std::string_view name, const Found* renamed) {
  NewName plan;
  if (!NeedsLongName(name)) {
    int error = 0;
    const std::optional<ShortName> n = NewEntryName(name, error);
    if (!n) Fail(error);
    plan.shortName = *n;
    plan.caseFlags = *CaseFlagsOf(name);
    return plan;
  }
  if (!IsValidLongName(name)) Fail(kPathNotFound, Problem::kInvalidName, std::string(name));
  // A device name with any extension stays a device for DOS.
  if (const std::optional<ShortName> base = LookupName(name.substr(0, name.find('.'))); base && IsDeviceName(*base))
    Fail(kAccessDenied);
  // Every 8.3 name in the directory, damaged entries' too, in upper case
  // (names compare without regard to case; aliases are upper case); the
  // renamed entry's own does not count.
  ParsedDir& parsed = ParsedEntry(dir);
  parsed.MakeIndex();
  const std::multiset<ShortName>& names = parsed.shortNames;
  ShortName own{};
  if (renamed)
    for (std::size_t i = 0; i < own.size(); ++i) own[i] = std::uint8_t(UpperAscii(char(renamed->raw.name[i])));
  const auto taken = [&](const ShortName& n) { return names.count(n) > (renamed && n == own ? 1u : 0u); };
  const std::optional<ShortName> alias = MakeAlias(name, taken);
  if (!alias) Fail(kAccessDenied);
  plan.shortName = *alias;
  plan.longName = std::string(name);
  return plan;
}

std::size_t Volume::NewName::EntryCount() const {
  return longName.empty() ? 1 : 1 + LongNameEntries(longName, 0).size();
}

Volume::Slot Volume::SlotAt(const std::vector<std::uint32_t>& sectors, std::uint32_t position) {
  return {sectors[position / kEntriesPerSector], position % kEntriesPerSector};
}

void Volume::FreeStrayLongNamesBefore(const std::vector<std::uint32_t>& sectors, std::uint32_t position) {
  while (position-- > 0) {
    const Slot slot = SlotAt(sectors, position);
    RawDirEntry raw;
    ReadRaw(slot, raw);
    if (raw.attr != kAttrLongName || raw.name[0] == kEntryDeleted || raw.name[0] == kEntryFree) return;
    raw.name[0] = kEntryDeleted;
    WriteRaw(slot, raw);
  }
}

std::vector<Volume::Slot> Volume::FreeRun(const Dir& dir, std::size_t n) {
  for (;;) {
    std::uint32_t maxEntries = 0;
    const std::vector<std::uint32_t> sectors = DirSectors(dir, maxEntries);
    // Every slot from the first never-used one on is free.
    bool pastEnd = false;
    std::uint32_t runStart = 0, runLength = 0;
    SectorCache::Sector data;
    for (std::uint32_t k = 0; k < maxEntries; ++k) {
      if (k % kEntriesPerSector == 0) ReadSectorTo(sectors[k / kEntriesPerSector], data.data());
      const std::uint8_t first = data[(k % kEntriesPerSector) * sizeof(RawDirEntry)];
      pastEnd = pastEnd || first == kEntryFree;
      if (!pastEnd && first != kEntryDeleted) {
        runLength = 0;
        continue;
      }
      if (runLength++ == 0) runStart = k;
      if (runLength < n) continue;
      // Used slots past the end mark stay out of sight behind a new one.
      if (pastEnd && k + 1 < maxEntries) {
        const Slot next = SlotAt(sectors, k + 1);
        RawDirEntry raw;
        ReadRaw(next, raw);
        if (raw.name[0] != kEntryFree) {
          raw.name[0] = kEntryFree;
          WriteRaw(next, raw);
        }
      }
      FreeStrayLongNamesBefore(sectors, runStart);
      std::vector<Slot> run;
      for (std::uint32_t i = runStart; i <= k; ++i) run.push_back(SlotAt(sectors, i));
      return run;
    }
    // A FAT12 or FAT16 root cannot grow: it holds a fixed number of entries.
    if (dir.root && !mounted_->layout.RootIsChain()) Fail(kAccessDenied, Problem::kRootFull, "\\", mounted_->layout.rootEntries);
    const std::vector<std::uint32_t> chain = mounted_->fat.Chain(dir.firstCluster);
    AllocateDirCluster(nullptr, chain.back());
  }
}

void Volume::WriteEntries(const std::vector<Slot>& slots, const NewName& name, RawDirEntry entry) {
  std::memcpy(entry.name, name.shortName.data(), name.shortName.size());
  entry.ntFlags = name.caseFlags;  // with a long name: 0, the case is the long name's
  std::vector<RawDirEntry> all;
  if (!name.longName.empty()) {
    for (const RawLongNameEntry& ln : LongNameEntries(name.longName, LongNameChecksum(entry.name))) {
      RawDirEntry raw;
      std::memcpy(&raw, &ln, sizeof raw);
      all.push_back(raw);
    }
  }
  all.push_back(entry);
  if (all.size() != slots.size()) Fail(kGeneralFailure);
  // Each sector read once and written once. When the slots span sectors
  // the short entry's sector is written first: an interruption between
  // the writes leaves a plain short entry (the slots before it still
  // free), never long-name entries without the entry they belong to.
  std::map<std::uint32_t, std::vector<std::uint8_t>> sectors;
  std::vector<std::uint32_t> order;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    auto [it, added] = sectors.try_emplace(slots[k].lba);
    if (added) {
      it->second = ReadSector(slots[k].lba);
      order.push_back(slots[k].lba);
    }
    std::memcpy(it->second.data() + slots[k].index * sizeof(RawDirEntry), &all[k], sizeof(RawDirEntry));
  }
  // Sectors that follow one another on the disk go in one transfer; the
  // runs are written last first, so the short entry's sector is on the disk
  // before its long name's: an interruption leaves no orphaned long name.
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // [first, last] indexes into order
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (!runs.empty() && order[k] == order[runs.back().second] + 1)
      runs.back().second = k;
    else
      runs.push_back({k, k});
  }
  std::vector<std::uint8_t> run;
  for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
    run.clear();
    for (std::size_t k = r->first; k <= r->second; ++k)
      run.insert(run.end(), sectors[order[k]].begin(), sectors[order[k]].end());
    WriteSectors(order[r->first], std::uint32_t(r->second - r->first + 1), run.data());
  }
}

Volume::Slot Volume::AddEntry(const Dir& dir, const NewName& name, const RawDirEntry& entry) {
  const std::vector<Slot> slots = FreeRun(dir, name.EntryCount());
  WriteEntries(slots, name, entry);
  return slots.back();
}

void Volume::MarkDeleted(const Slot& slot) {
  RawDirEntry raw;
  ReadRaw(slot, raw);
  raw.name[0] = kEntryDeleted;
  WriteRaw(slot, raw);
}

void Volume::DeleteEntry(const Found& found) {
  // Long-name entries first: an interruption then leaves a plain short entry.
  for (const Slot& s : found.longSlots) MarkDeleted(s);
  MarkDeleted(found.slot);
}

}  // namespace fat

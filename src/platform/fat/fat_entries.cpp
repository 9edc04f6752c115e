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

std::vector<Volume::Slot> Volume::DirSlots(const Dir& dir) {
  std::uint32_t maxEntries = 0;
  std::vector<Slot> slots;
  for (std::uint32_t lba : DirSectors(dir, maxEntries))
    for (std::uint32_t i = 0; i < kEntriesPerSector && slots.size() < maxEntries; ++i) slots.push_back({lba, i});
  return slots;
}

void Volume::FreeStrayLongNamesBefore(const Dir& dir, const Slot& slot) {
  const std::vector<Slot> slots = DirSlots(dir);
  for (auto it = std::find(slots.begin(), slots.end(), slot); it != slots.begin() && it != slots.end();) {
    --it;
    RawDirEntry raw;
    ReadRaw(*it, raw);
    if (raw.attr != kAttrLongName || raw.name[0] == kEntryDeleted || raw.name[0] == kEntryFree) return;
    raw.name[0] = kEntryDeleted;
    WriteRaw(*it, raw);
  }
}

std::vector<Volume::Slot> Volume::FreeRun(const Dir& dir, std::size_t n) {
  for (;;) {
    const std::vector<Slot> slots = DirSlots(dir);
    // The first byte of each slot, every sector read once.
    std::vector<std::uint8_t> first;
    SectorCache::Sector data;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      if (k == 0 || slots[k].lba != slots[k - 1].lba) ReadSectorTo(slots[k].lba, data.data());
      first.push_back(data[slots[k].index * sizeof(RawDirEntry)]);
    }
    // Every slot from the first never-used one on is free.
    bool pastEnd = false;
    std::size_t runStart = 0, runLength = 0;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      pastEnd = pastEnd || first[k] == kEntryFree;
      if (!pastEnd && first[k] != kEntryDeleted) {
        runLength = 0;
        continue;
      }
      if (runLength++ == 0) runStart = k;
      if (runLength < n) continue;
      // Used slots past the end mark stay out of sight behind a new one.
      if (pastEnd && k + 1 < slots.size() && first[k + 1] != kEntryFree) {
        std::vector<std::uint8_t> data = ReadSector(slots[k + 1].lba);
        data[slots[k + 1].index * sizeof(RawDirEntry)] = kEntryFree;
        WriteSector(slots[k + 1].lba, data.data());
      }
      FreeStrayLongNamesBefore(dir, slots[runStart]);
      return std::vector<Slot>(slots.begin() + long(runStart), slots.begin() + long(k) + 1);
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
  for (auto it = order.rbegin(); it != order.rend(); ++it) WriteSector(*it, sectors[*it].data());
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

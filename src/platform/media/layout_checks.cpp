/*
 * Checks the partitions of a layout against the disk's size, against each other and, for an MBR,
 * against the table sectors read again from the image. CheckBounds runs first and drops or cuts
 * partitions, so the later checks work on ranges that end within the disk. CheckOverlaps then
 * compares the partitions in pairs and tests that logical ones lie in an extended one.
 * CheckMbrRecords comes last, as it compares the raw entries with the partitions that are left.
 * Findings gather as sentences in the layout's `problems`, and those about a kept partition also
 * in its `damage`.
 */
#include "platform/media/layout_checks.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "platform/media/image_io.h"
#include "platform/media/mbr_records.h"
#include "platform/media/partition_types.h"

namespace media {

namespace {

// How many EBRs a chain may have before it counts as endless (libblkid
// gives up after 100 without a data partition).
constexpr int kMaxChainLinks = 256;

std::uint64_t Sectors(std::uint64_t bytes) { return bytes / kSectorBytes; }

// The end is inclusive: 100 sectors from 2048 on give "sectors 2048-2147". The count must be at
// least 1.
std::string SectorRange(std::uint64_t startSector, std::uint64_t sectors) {
  return "sectors " + std::to_string(startSector) + "-" + std::to_string(startSector + sectors - 1);
}

std::string RangeOf(const Partition& p) { return SectorRange(Sectors(p.start), Sectors(p.bytes)); }

void AppendSentence(std::string& to, const std::string& sentence) { to += (to.empty() ? "" : " ") + sentence; }

// For damage to a single partition. It adds to earlier sentences, so a partition can carry
// several.
void AddDamage(DiskLayout& layout, Partition& p, const std::string& sentence) {
  AppendSentence(p.damage, sentence);
  layout.problems.push_back(sentence);
}

void CheckBounds(DiskLayout& layout) {
  const std::uint64_t diskSectors = Sectors(layout.diskBytes);
  std::vector<Partition> kept;
  for (Partition& p : layout.partitions) {
    const std::string name = "Partition " + std::to_string(p.number);
    // A start equal to the disk's size is already outside. Leaving such partitions out here also
    // keeps the subtraction below from wrapping.
    if (p.start >= layout.diskBytes) {
      layout.problems.push_back(name + " (" + RangeOf(p) + ") starts past the end of the image (" +
                                std::to_string(diskSectors) + " sectors); it is left out.");
      continue;
    }
    // Compares with the space left, since start + bytes could overflow on a table's wild numbers.
    // On a disk of 1000 sectors, a partition of 200 at sector 900 is cut to 100.
    if (p.bytes > layout.diskBytes - p.start) {
      // Taken before the cut, so the message shows the range the table gives.
      const std::string range = RangeOf(p);
      p.bytes = layout.diskBytes - p.start;
      AddDamage(layout, p, name + " (" + range + ") reaches past the end of the image (" +
                               std::to_string(diskSectors) + " sectors); only its first " +
                               std::to_string(Sectors(p.bytes)) + " sectors are there, read-only.");
    }
    if (p.start < kSectorBytes && layout.kind == TableKind::kMbr)
      AddDamage(layout, p, name + " starts in sector 0, which holds the partition table; it is read-only.");
    kept.push_back(std::move(p));
  }
  layout.partitions = std::move(kept);
}

// Ends are exclusive, so a partition that starts right where another ends does not overlap it.
bool Overlap(const Partition& a, const Partition& b) {
  return a.start < b.start + b.bytes && b.start < a.start + a.bytes;
}

bool Inside(const Partition& inner, const Partition& outer) {
  return inner.start >= outer.start && inner.start + inner.bytes <= outer.start + outer.bytes;
}

// Data partitions must not share sectors; the extended partition holds the
// logical ones and must not share sectors with a primary.
void CheckOverlaps(DiskLayout& layout) {
  std::vector<Partition>& parts = layout.partitions;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      Partition& a = parts[i];
      Partition& b = parts[j];
      // Testing one order is enough: the partitions come in number order, and an extended one has
      // a lower number than its logical ones.
      if (a.extended && b.logical) continue;  // checked below
      if (!Overlap(a, b)) continue;
      // The shared part runs from the later start to the earlier end: sectors 2048-4095 and
      // 4000-5000 share 4000-4095.
      const std::uint64_t from = std::max(a.start, b.start);
      const std::uint64_t to = std::min(a.start + a.bytes, b.start + b.bytes);
      const std::string sentence = "Partitions " + std::to_string(a.number) + " and " + std::to_string(b.number) +
                                   " overlap (" + SectorRange(Sectors(from), Sectors(to - from)) +
                                   "); both are read-only.";
      // AddDamage is not used here because it would list the one sentence in `problems` twice.
      AppendSentence(a.damage, sentence);
      AppendSentence(b.damage, sentence);
      layout.problems.push_back(sentence);
    }
  }
  for (Partition& p : parts) {
    if (!p.logical) continue;
    // Also false when the layout has no extended partition at all, so its logical ones are then
    // all reported.
    const bool contained = std::any_of(parts.begin(), parts.end(),
                                       [&](const Partition& e) { return e.extended && Inside(p, e); });
    if (!contained)
      AddDamage(layout, p, "Logical partition " + std::to_string(p.number) + " (" + RangeOf(p) +
                               ") lies outside the extended partition; it is read-only.");
  }
}

bool ReadSector(int fd, std::uint64_t sector, std::array<std::uint8_t, kSectorBytes>& out) {
  return ReadFully(fd, sector * kSectorBytes, out.data(), out.size());
}

// Primary slots that carry a type but no sectors: libblkid skips them as
// empty, yet a table that was meant to hold them is damaged.
void CheckEmptyPrimaries(DiskLayout& layout, const std::array<std::uint8_t, kSectorBytes>& mbr) {
  for (int slot = 0; slot < kMbrSlots; ++slot) {
    const MbrEntry e = MbrEntryAt(mbr, slot);
    // Type 0 marks an unused slot and is passed over in silence.
    if (e.type != 0 && e.sectors == 0)
      layout.problems.push_back("Partition " + std::to_string(slot + 1) + " has type " + MbrTypeName(e.type) +
                                " but no sectors; it is left out.");
  }
}

// 64-bit fields, so that adding a 32-bit relative address to an EBR's sector cannot wrap.
struct ChainEntry {
  std::uint64_t start, sectors;  // absolute, in sectors
};

// Follows the links of the EBR chain that starts at the extended partition
// `ext`, collecting the data entries of each EBR's first two slots (where
// DOS and every partitioner put them). Stops at an EBR without signature,
// past the disk's end, or at one already visited (the chain loops).
void CheckChain(int fd, DiskLayout& layout, const Partition& ext) {
  const std::uint64_t diskSectors = Sectors(layout.diskBytes);
  const std::uint64_t extStart = Sectors(ext.start);
  std::vector<ChainEntry> named;
  std::set<std::uint64_t> visited;
  std::array<std::uint8_t, kSectorBytes> ebr{};
  std::uint64_t at = extStart;
  for (int link = 0; link < kMaxChainLinks && at < diskSectors; ++link) {
    // The sector is noted before it is read, so it goes into `tableSectors` even if the read fails
    // or the signature is missing. A link with address 0 leads back to the first EBR and ends
    // here.
    if (!visited.insert(at).second) {
      layout.problems.push_back("The chain of logical partitions in partition " + std::to_string(ext.number) +
                                " loops back to the EBR at sector " + std::to_string(at) +
                                "; each logical partition is read once.");
      break;
    }
    if (!ReadSector(fd, at, ebr) || !HasMbrSignature(ebr)) break;
    int next = -1;
    for (int slot = 0; slot < kMbrSlots; ++slot) {
      const MbrEntry e = MbrEntryAt(ebr, slot);
      if (e.sectors == 0) continue;
      if (IsExtendedMbrType(e.type)) {
        // The first link wins; further ones in the same EBR are ignored.
        if (next < 0) next = slot;
      } else if (slot < 2) {
        // Relative to this EBR: address 63 in the EBR at sector 10000 means 10063.
        named.push_back({at + e.firstLba, e.sectors});
      }
    }
    if (next < 0) break;
    // Relative to the extended partition, not to this EBR: with its start at 8000, a link of 2000
    // leads to 10000.
    at = extStart + MbrEntryAt(ebr, next).firstLba;
  }
  layout.tableSectors.insert(layout.tableSectors.end(), visited.begin(), visited.end());
  // Entries starting past the disk's end were named by the bounds check.
  std::set<std::uint64_t> reported;
  for (const ChainEntry& c : named) {
    if (c.start >= diskSectors) continue;
    // Compares starts only, because CheckBounds may have cut the size but never moves a start.
    const bool read = std::any_of(layout.partitions.begin(), layout.partitions.end(), [&](const Partition& p) {
      return p.logical && Sectors(p.start) == c.start;
    });
    // `reported` keeps two EBRs that name the same start from giving two problems.
    if (read || !reported.insert(c.start).second) continue;
    // In an extended partition of sectors 2048-10239, an entry of 2000 sectors at 9000 would end
    // past 10240 and so lies outside.
    const bool outside = c.start < extStart || c.start + c.sectors > extStart + Sectors(ext.bytes);
    layout.problems.push_back("A logical partition in the chain (" + SectorRange(c.start, c.sectors) + ") " +
                              (outside ? "lies outside the extended partition " + std::to_string(ext.number)
                                       : std::string("cannot be read")) +
                              "; it is left out.");
  }
}

void CheckMbrRecords(int fd, DiskLayout& layout) {
  std::array<std::uint8_t, kSectorBytes> mbr{};
  // Without sector 0 there is nothing to compare; the findings so far stand.
  if (!ReadSector(fd, 0, mbr)) return;
  CheckEmptyPrimaries(layout, mbr);
  // A copy, so that neither the loop nor the `ext` passed on depends on the layout that CheckChain
  // changes.
  const std::vector<Partition> parts = layout.partitions;
  for (const Partition& p : parts)
    if (p.extended) CheckChain(fd, layout, p);
}

}  // namespace

void CheckLayout(int fd, DiskLayout& layout) {
  CheckBounds(layout);
  CheckOverlaps(layout);
  if (layout.kind == TableKind::kMbr) CheckMbrRecords(fd, layout);
}

}  // namespace media

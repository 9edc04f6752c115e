#include "platform/media/partition_table.h"

#include <blkid/blkid.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

#include "platform/media/content_probe.h"
#include "platform/media/layout_checks.h"
#include "platform/media/image_io.h"
#include "platform/media/mbr_records.h"
#include "platform/media/media_error.h"
#include "platform/media/partition_types.h"

namespace media {

namespace {

// A table's problems are listed up to this many, then counted.
constexpr std::size_t kMaxProblems = 32;
// A disk whose first bytes are all zero this far is blank.
constexpr std::size_t kBlankCheckBytes = 64 * 1024;
// The MBR type of a GPT's protective partition.
constexpr std::uint8_t kGptProtective = 0xEE;

using Probe = std::unique_ptr<blkid_struct_probe, void (*)(blkid_probe)>;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

Partition FromBlkid(blkid_partition par, TableKind kind) {
  Partition p;
  p.number = blkid_partition_get_partno(par);
  // libblkid counts in 512-byte sectors whatever the device's sector size.
  p.start = std::uint64_t(std::max<blkid_loff_t>(0, blkid_partition_get_start(par))) * kSectorBytes;
  p.bytes = std::uint64_t(std::max<blkid_loff_t>(0, blkid_partition_get_size(par))) * kSectorBytes;
  if (kind == TableKind::kMbr) {
    p.mbrType = std::uint8_t(blkid_partition_get_type(par));
    p.logical = blkid_partition_is_logical(par);
    p.extended = blkid_partition_is_extended(par);
    p.active = (blkid_partition_get_flags(par) & 0x80) != 0;
    p.hidden = IsHiddenFatMbrType(p.mbrType);
  } else {
    const char* type = blkid_partition_get_type_string(par);
    const char* name = blkid_partition_get_name(par);
    p.gptType = Upper(type ? type : "");
    p.gptName = name ? name : "";
  }
  return p;
}

// The partitions of the top-level table; those of tables nested in a
// partition (BSD disklabels, ...) belong to that partition's system.
std::vector<Partition> PartitionsOf(blkid_partlist list, blkid_parttable table, TableKind kind) {
  std::vector<Partition> parts;
  const int n = blkid_partlist_numof_partitions(list);
  for (int i = 0; i < n; ++i) {
    blkid_partition par = blkid_partlist_get_partition(list, i);
    if (!par || blkid_partition_get_table(par) != table) continue;
    Partition p = FromBlkid(par, kind);
    if (p.bytes > 0) parts.push_back(std::move(p));
  }
  std::stable_sort(parts.begin(), parts.end(), [](const Partition& a, const Partition& b) { return a.number < b.number; });
  return parts;
}

void DescribeContent(int fd, Partition& p) {
  if (!p.extended) {
    const Content content = ProbeContent(fd, p.start, p.bytes);
    p.fsType = content.type;
    p.fsLabel = content.label;
  }
  if (p.gptType.empty()) {
    p.fat = IsFatMbrType(p.mbrType);
    p.typeName = MbrTypeName(p.mbrType);
  } else {
    p.fat = p.gptType == kGptBasicData && p.fsType == "vfat";
    p.typeName = GptTypeName(p.gptType);
  }
}

// A GPT's header and entry array at each end of the disk: the header in
// sector 1 and the last sector, the entries of a standard table (128 of
// 128 bytes) next to each. (Entries elsewhere change their header's
// checksum when they change.)
constexpr std::uint64_t kGptTableSectors = 1 + 128 * 128 / kSectorBytes;

// Fills the layout's tableSectors: sector 0, the GPT's sectors, the
// partitions' first sectors, with the EBRs CheckLayout found, sorted.
void NoteTableSectors(DiskLayout& layout) {
  std::vector<std::uint64_t>& sectors = layout.tableSectors;
  const std::uint64_t diskSectors = layout.diskBytes / kSectorBytes;
  sectors.push_back(0);
  if (layout.kind == TableKind::kGpt) {
    for (std::uint64_t k = 1; k <= kGptTableSectors && k < diskSectors; ++k) sectors.push_back(k);
    for (std::uint64_t k = 1; k <= kGptTableSectors && k < diskSectors; ++k) sectors.push_back(diskSectors - k);
  }
  for (const Partition& p : layout.partitions)
    if (!p.extended) sectors.push_back(p.start / kSectorBytes);
  std::sort(sectors.begin(), sectors.end());
  sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
}

void CapProblems(std::vector<std::string>& problems) {
  if (problems.size() <= kMaxProblems) return;
  const std::size_t more = problems.size() - (kMaxProblems - 1);
  problems.resize(kMaxProblems - 1);
  problems.push_back("... and " + std::to_string(more) + " more problems like these.");
}

bool NamesGpt(std::span<const std::uint8_t> mbr) {
  if (!HasMbrSignature(mbr)) return false;
  for (int slot = 0; slot < kMbrSlots; ++slot)
    if (MbrEntryAt(mbr, slot).type == kGptProtective) return true;
  return false;
}

// A disk libblkid found no table on: a file system from sector 0, or an
// explanation of what the bytes are instead.
DiskLayout WithoutTable(int fd, std::uint64_t diskBytes, const std::string& name) {
  std::array<std::uint8_t, kSectorBytes> first{};
  if (!ReadFully(fd, 0, first.data(), first.size()))
    throw MediaError(name + " cannot be read: its first sector is unreadable.");
  if (NamesGpt(first))
    throw MediaError(name + " has a protective MBR for a GPT, but neither the GPT header in sector 1 nor its "
                     "backup in the last sector is sound; its partitions cannot be read.");
  const Content content = ProbeContent(fd, 0, diskBytes);
  if (content.type == "iso9660" || content.type == "udf")
    throw MediaError(name + " is a CD-ROM image (" + content.type + "), not a hard-disk image.");
  if (!content.type.empty()) {
    DiskLayout layout;
    layout.diskBytes = diskBytes;
    Partition whole;
    whole.bytes = diskBytes;
    whole.fat = content.type == "vfat";
    whole.fsType = content.type;
    whole.fsLabel = content.label;
    whole.typeName = "whole disk, no partition table";
    layout.partitions.push_back(std::move(whole));
    NoteTableSectors(layout);
    return layout;
  }
  std::vector<std::uint8_t> head(std::min<std::uint64_t>(diskBytes, kBlankCheckBytes));
  if (ReadFully(fd, 0, head.data(), head.size()) &&
      std::all_of(head.begin(), head.end(), [](std::uint8_t b) { return b == 0; }))
    throw MediaError(name + " is blank: it has no partition table and no file system yet.");
  if (HasMbrSignature(first))
    throw MediaError(name + " has a boot signature in sector 0, but neither a valid partition table nor a FAT "
                     "boot sector there.");
  throw MediaError(name + " holds neither a partition table nor a known file system; it does not look like a "
                   "disk image.");
}

}  // namespace

DiskLayout ReadLayout(int fd, std::uint64_t diskBytes, const std::string& name) {
  Probe probe(blkid_new_probe(), blkid_free_probe);
  if (!probe || blkid_probe_set_device(probe.get(), fd, 0, blkid_loff_t(diskBytes)) != 0)
    throw MediaError(name + " cannot be probed for a partition table.");
  blkid_probe_enable_superblocks(probe.get(), 0);
  blkid_probe_enable_partitions(probe.get(), 1);
  blkid_probe_set_partitions_flags(probe.get(), BLKID_PARTS_ENTRY_DETAILS);
  blkid_partlist list = blkid_probe_get_partitions(probe.get());
  blkid_parttable table = list ? blkid_partlist_get_table(list) : nullptr;
  if (!table) return WithoutTable(fd, diskBytes, name);

  const std::string type = blkid_parttable_get_type(table) ? blkid_parttable_get_type(table) : "";
  DiskLayout layout;
  layout.diskBytes = diskBytes;
  if (type == "dos") {
    layout.kind = TableKind::kMbr;
  } else if (type == "gpt") {
    layout.kind = TableKind::kGpt;
  } else {
    throw MediaError(name + " has a partition table of type \"" + type +
                     "\"; only MBR and GPT partition tables are read.");
  }
  layout.partitions = PartitionsOf(list, table, layout.kind);
  // libblkid falls back on the backup header (in the last sector) when the
  // primary one is damaged; it says so only through the header's offset.
  if (layout.kind == TableKind::kGpt && blkid_parttable_get_offset(table) != blkid_loff_t(kSectorBytes))
    layout.problems.push_back("The GPT header in sector 1 is damaged; its backup in the last sector was read.");
  CheckLayout(fd, layout);
  for (Partition& p : layout.partitions) DescribeContent(fd, p);
  CapProblems(layout.problems);
  NoteTableSectors(layout);
  return layout;
}

}  // namespace media

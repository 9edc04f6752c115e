/*
 * Follows one replacement of a disk with a single flag, open_: a successful Begin sets it, a
 * successful Commit clears it, and the destructor aborts while it is set. It can be set only when
 * unit_ is not null, which is why the other methods use unit_ after testing the flag alone.
 */
#include "disk/disk_replacement.h"

#include "platform/bios/int13.h"

namespace {

bios::FloppyUnit* UnitOf(std::uint8_t drive) { return drive < bios::kUnitCount ? &bios::Unit(drive) : nullptr; }

}  // namespace

TDiskReplacement::TDiskReplacement(std::uint8_t drive, bios::ReplaceSeed seed) : unit_(UnitOf(drive)), seed_(seed) {}

TDiskReplacement::~TDiskReplacement() {
  if (open_) unit_->AbortReplace();
}

std::uint8_t TDiskReplacement::Begin() {
  if (!unit_) return bios::kTimeout;
  const std::uint8_t status = unit_->BeginReplace(seed_);
  // A failing second Begin must not clear the flag, or the replacement begun earlier would not be
  // aborted.
  open_ = open_ || status == bios::kOk;
  return status;
}

bool TDiskReplacement::HoldsDisk() const { return !open_ || unit_->HoldsReplacedDisk(); }

std::uint8_t TDiskReplacement::Commit() {
  if (!open_) return bios::kOk;
  const std::uint8_t status = unit_->CommitReplace();
  open_ = status != bios::kOk;
  return status;
}

std::string DiskLeftSentence(std::uint8_t drive, const std::string& disk) {
  const bios::FloppyUnit* unit = UnitOf(drive);
  return disk + (unit && unit->WroteInPlace() ? " was left unformatted." : " was left unchanged.");
}

std::string WithDiskLeftSentence(const std::string& message, std::uint8_t drive, const std::string& disk) {
  return message + "\r" + DiskLeftSentence(drive, disk);
}

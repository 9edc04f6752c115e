/*
 * Maps sector transfers on one partition to byte transfers on the whole disk image. Follow caches
 * the partition's place, presence and damage and renews them together when the disk's media id has
 * changed, so the queries on them call it before they answer. Read and Write check presence, then
 * protection (for writes), then range, and only then pass an absolute offset to the disk.
 */
#include "platform/media/partition_window.h"

#include <algorithm>

#include "platform/bios/bios_status.h"

namespace media {

// Starting one below the current id makes the first Follow see a change and fill the cache; for id
// 0 the value wraps and still differs.
PartitionWindow::PartitionWindow(std::shared_ptr<DiskImage> disk, int number)
    : disk_(std::move(disk)), number_(number), seenMediaId_(disk_->MediaId() - 1) {
  Follow();
}

void PartitionWindow::Follow() {
  // Held until return, so the id and the layout behind p are read in one turn.
  const std::unique_lock<std::recursive_mutex> turn = disk_->TakeTurn();
  if (seenMediaId_ == disk_->MediaId()) return;
  seenMediaId_ = disk_->MediaId();
  const Partition* p = disk_->Present() ? FindPartition(disk_->Layout(), number_) : nullptr;
  present_ = p && !p->extended;
  damage_ = present_ ? p->damage : std::string();
  start_ = present_ ? p->start : 0;
  bytes_ = present_ ? p->bytes : 0;
}

bool PartitionWindow::Present() {
  Follow();
  // An absent partition may be back (the image file restored, the table
  // mended): a look at the disk costs a stat while nothing changed.
  if (!present_) Poll();
  return present_;
}

bool PartitionWindow::WriteProtected() {
  Follow();
  return disk_->WriteProtected() || !damage_.empty();
}

std::string PartitionWindow::Damage() {
  Follow();
  return damage_;
}

std::uint64_t PartitionWindow::Start() {
  Follow();
  return start_;
}

std::uint64_t PartitionWindow::Bytes() {
  Follow();
  return bytes_;
}

std::uint32_t PartitionWindow::SectorCount() {
  Follow();
  return std::uint32_t(std::min<std::uint64_t>(bytes_ / kSectorBytes, 0xFFFFFFFFu));
}

bool PartitionWindow::Place(std::uint32_t lba, std::uint32_t count, std::uint64_t& offset) {
  // Summed in 64 bits: in 32, lba 0xFFFFFFFF with count 2 would wrap to 1 and pass. SectorCount
  // has just called Follow, so start_ is current; with start_ 32256, lba 2 gives offset 33280.
  if (std::uint64_t(lba) + count > SectorCount()) return false;
  offset = start_ + std::uint64_t(lba) * kSectorBytes;
  return true;
}

std::uint8_t PartitionWindow::Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (!Present()) return bios::kTimeout;
  std::uint64_t offset = 0;
  if (!Place(lba, count, offset)) return bios::kSectorNotFound;
  return disk_->Read(offset, std::size_t(count) * kSectorBytes, out);
}

std::uint8_t PartitionWindow::Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) {
  if (!Present()) return bios::kTimeout;
  if (WriteProtected()) return bios::kWriteProtected;
  std::uint64_t offset = 0;
  if (!Place(lba, count, offset)) return bios::kSectorNotFound;
  return disk_->Write(offset, std::size_t(count) * kSectorBytes, in);
}

std::uint64_t PartitionWindow::Poll() {
  const std::uint64_t changes = disk_->Poll();
  Follow();
  return changes;
}

}  // namespace media

// libFuzzer target for the FAT volume: any bytes as the start of a disk
// image. Mounting, walking every directory, reading every file and a few
// changes must end in results or fat::Error, never in a crash, a hang or an
// access outside the image (the address sanitizer and the device's bounds
// see to the last).
//
// The smallest FAT32 volume has 65,525 clusters, far more than an input
// holds: an input is the image's first sectors, and the image runs on in
// zeros to the size its boot sector gives (when that is at most kMaxSectors;
// an input that states more is the whole image, and so an image cut short).
// The seeds are mkfs.fat images cut after their last used sector.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/bios/bios_status.h"
#include "platform/fat/fat_volume.h"

namespace {

constexpr std::uint32_t kMaxSectors = 1u << 22;  // 2 GB

// The input's sectors, then zeros; sectors written past the input are kept
// in a map.
class SparseDevice final : public fat::BlockDevice {
 public:
  SparseDevice(const std::uint8_t* data, std::size_t size) : head_(data, data + size / 512 * 512) {
    sectors_ = std::uint32_t(head_.size() / 512);
    if (head_.size() >= 512) {
      const std::uint32_t total16 = head_[0x13] | head_[0x14] << 8;
      const std::uint32_t total32 = std::uint32_t(head_[0x20]) | std::uint32_t(head_[0x21]) << 8 |
                                    std::uint32_t(head_[0x22]) << 16 | std::uint32_t(head_[0x23]) << 24;
      const std::uint32_t total = total16 ? total16 : total32;
      if (total > sectors_ && total <= kMaxSectors) sectors_ = total;
    }
  }
  std::uint8_t Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    if (std::uint64_t(lba) + count > sectors_) return bios::kSectorNotFound;
    for (std::uint32_t i = 0; i < count; ++i, out += 512) {
      const std::uint32_t s = lba + i;
      if (std::size_t(s) * 512 < head_.size()) {
        std::copy_n(head_.data() + std::size_t(s) * 512, 512, out);
      } else if (const auto it = tail_.find(s); it != tail_.end()) {
        std::copy_n(it->second.data(), 512, out);
      } else {
        std::fill_n(out, 512, 0);
      }
    }
    return bios::kOk;
  }
  std::uint8_t Write(std::uint32_t lba, std::uint32_t count, const std::uint8_t* in) override {
    if (std::uint64_t(lba) + count > sectors_) return bios::kSectorNotFound;
    for (std::uint32_t i = 0; i < count; ++i, in += 512) {
      const std::uint32_t s = lba + i;
      if (std::size_t(s) * 512 < head_.size())
        std::copy_n(in, 512, head_.data() + std::size_t(s) * 512);
      else
        std::copy_n(in, 512, tail_[s].data());
    }
    ++changes_;
    return bios::kOk;
  }
  bool Present() override { return true; }
  bool WriteProtected() override { return false; }
  std::uint32_t SectorCount() override { return sectors_; }
  std::uint64_t Poll() override { return changes_; }
  std::uint64_t MediaId() override { return 1; }

 private:
  std::vector<std::uint8_t> head_;
  std::map<std::uint32_t, std::array<std::uint8_t, 512>> tail_;
  std::uint32_t sectors_ = 0;
  std::uint64_t changes_ = 0;
};

void Walk(fat::Volume& volume, const fat::Path& dir, int depth, int& budget) {
  if (depth > 6) return;
  std::vector<fat::Entry> entries;
  try {
    entries = volume.List(dir);
  } catch (const fat::Error&) {
    return;
  }
  for (const fat::Entry& e : entries) {
    if (--budget < 0) return;
    fat::Path p = dir;
    p.push_back(e.name);
    try {
      if (e.attr & fat::kAttrDirectory) {
        Walk(volume, p, depth + 1, budget);
      } else if (!(e.attr & fat::kAttrVolumeLabel)) {
        auto f = volume.Open(p, fat::OpenMode::Read);
        std::vector<std::uint8_t> buf(4096);
        while (f->Read(buf.data(), buf.size()) > 0) {
        }
      }
    } catch (const fat::Error&) {
    }
  }
}

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const fat::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SparseDevice device(data, size);
  fat::Volume volume(device, [] { return std::time_t(0); });
  if (!volume.Ready()) return 0;
  int budget = 200;
  Walk(volume, {}, 0, budget);
  Try([&] { volume.FreeSpace(); });
  Try([&] { volume.Label(); });
  Try([&] {
    auto f = volume.Open({"NEW.TXT"}, fat::OpenMode::Create);
    const std::string text(3000, 'x');
    f->Write(text.data(), text.size());
    f->Seek(100);
    f->Truncate();
  });
  // A write past FAT's 4 GB limit is refused before anything is allocated.
  Try([&] {
    auto f = volume.Open({"NEW.TXT"}, fat::OpenMode::ReadWrite);
    f->Seek(0xFFFFFFF0);
    f->Write("past the largest file size", 26);
  });
  Try([&] { volume.MakeDir({"D"}); });
  Try([&] { volume.Rename({"NEW.TXT"}, {"D", "MOVED.TXT"}); });
  // Long names: entries, aliases among the names there, renames in place.
  Try([&] { volume.Open({"D", "a long name beside the others.txt"}, fat::OpenMode::Create); });
  Try([&] { volume.Rename({"D", "a long name beside the others.txt"}, {"D", "Shorter.txt"}); });
  Try([&] { volume.MakeDir({"Long Directory Name"}); });
  Try([&] {
    const std::vector<fat::Entry> root = volume.List({});
    for (const fat::Entry& e : root) {
      if (e.attr & fat::kAttrVolumeLabel) continue;
      Try([&] { (e.attr & fat::kAttrDirectory) ? volume.RemoveDir({e.name}) : volume.Remove({e.name}); });
    }
  });
  Try([&] { volume.DeleteLabel(); });
  Try([&] { volume.CreateLabel("FUZZ"); });
  budget = 200;
  Walk(volume, {}, 0, budget);
  return 0;
}

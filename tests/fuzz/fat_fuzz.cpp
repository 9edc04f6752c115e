// libFuzzer target for the FAT volume: any bytes as a disk image. Mounting,
// walking every directory, reading every file and a few changes must end
// in results or fat::Error, never in a crash, a hang or an access outside
// the image (the address sanitizer and the memory device's bounds see to
// the last).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fat/fat_volume.h"

namespace {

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
  fat::MemoryDevice device(std::vector<std::uint8_t>(data, data + size));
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

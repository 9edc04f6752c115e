#include "platform/dos/fat_volume_drive.h"

#include <mutex>

#include "platform/dos/attributes.h"
#include "platform/dos/disk_image_drive.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/served_mounts.h"
#include "platform/fat/long_name.h"
#include "platform/fat/partition_device.h"

namespace dos {

namespace {


// What a drive on a partition says when the FAT volume finds it not ready
// (the image gone, the partition no longer in its table) or refuses a
// write to it (a damaged partition is served read-only). Empty for other
// errors and other devices: the volume's own words serve.
std::string PartitionProblem(FatDriveVolume* volume, char drive, int code) {
  auto* partition = volume ? dynamic_cast<fat::PartitionDevice*>(volume->device.get()) : nullptr;
  if (!partition) return {};
  media::PartitionWindow& window = partition->Window();
  if (code == fat::kNotReady && !window.Disk().Present()) return DiskImageProblem(drive, window.Disk().GoneReason());
  if (code == fat::kNotReady && !window.Present())
    return DiskImageProblem(drive, window.Disk().Path() + " has no partition " + std::to_string(window.Number()) +
                                       " any more.");
  const std::string damage = code == fat::kWriteProtected ? window.Damage() : std::string();
  if (!damage.empty())
    return "Drive " + std::string(1, drive) + ": is read-only because its partition is damaged: " + damage;
  return {};
}

// The FAT volume's errors carry DOS error numbers already; those about a
// damaged disk or a full root directory say so, naming the drive.
template <class F>
auto TranslateErrors(FatDriveVolume* volume, char drive, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const fat::Error& e) {
    // A refused name is told as the user knows it (a host name's escapes decoded).
    fat::Error shown = e;
    if (e.problem == fat::Problem::kInvalidName) shown.where = ShownName(e.where);
    std::string text = fat::Describe(shown, std::string(1, drive) + ":");
    if (text.empty()) text = PartitionProblem(volume, drive, e.code);
    if (text.empty()) RaiseInOutError(e.code);
    throw EInOutError(e.code, text);
  }
}

DirEntry ToDirEntry(const fat::Entry& e) {
  DirEntry d;
  d.name = e.name;
  d.attr = e.attr;
  d.size = e.size;
  d.time = PackedDateTime(e.stamp.date) << 16 | e.stamp.time;
  const std::time_t t = UnpackDateTime(d.time);
  d.mtimeNs = std::int64_t(t) * 1000000000;
  return d;
}

// A FAT entry's stamp: the packed time, else the one of the full time.
fat::DosStamp StampFor(PackedDateTime time, std::int64_t mtimeNs) {
  if (time == 0 && mtimeNs != 0) time = PackDateTime(std::time_t(mtimeNs / 1000000000));
  return fat::DosStamp{std::uint16_t(time >> 16), std::uint16_t(time & 0xFFFF)};
}

fat::OpenMode ToFatMode(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return fat::OpenMode::Read;
    case OpenMode::Write: return fat::OpenMode::Write;
    case OpenMode::ReadWrite: return fat::OpenMode::ReadWrite;
    case OpenMode::Create:
    case OpenMode::CreateNew: return fat::OpenMode::Create;
  }
  return fat::OpenMode::Read;
}

class FatStream final : public FileStream {
 public:
  FatStream(std::shared_ptr<FatDriveVolume> owner, std::unique_ptr<fat::File> file)
      : owner_(std::move(owner)), file_(std::move(file)) {}
  std::size_t Read(void* buf, std::size_t n) override { return Translated([&] { return file_->Read(buf, n); }); }
  void Write(const void* buf, std::size_t n) override { Translated([&] { file_->Write(buf, n); }); }
  std::int64_t Seek(std::int64_t offset) override {
    if (offset < 0) RaiseInOutError(deAccessDenied);
    return Translated([&] { return std::int64_t(file_->Seek(std::uint64_t(offset))); });
  }
  std::int64_t Size() override { return Translated([&] { return std::int64_t(file_->Size()); }); }
  void Truncate() override { Translated([&] { file_->Truncate(); }); }
  void SetTime(PackedDateTime time, std::int64_t mtimeNs) override {
    Translated([&] { file_->SetStamp(StampFor(time, mtimeNs)); });
  }
  void Close() override { Translated([&] { file_->Close(); }); }

 private:
  template <class F>
  auto Translated(F&& f) -> decltype(f()) {
    return TranslateErrors(owner_.get(), owner_->drive, std::forward<F>(f));
  }

  std::shared_ptr<FatDriveVolume> owner_;
  std::unique_ptr<fat::File> file_;
};

// A FAT drive: the volume on whatever its device holds now.
class FatVolumeFileSystem final : public FileSystem {
 public:
  FatVolumeFileSystem(std::shared_ptr<FatDriveVolume> volume, char letter, std::string notReady,
                      FatVolumeFinder find = {})
      : volume_(std::move(volume)), drive_(letter), notReady_(std::move(notReady)), find_(std::move(find)) {}

  NameRules Rules() const override { return kFatNameRules; }
  bool Ready() override {
    FatDriveVolume* v = Current();
    return v && v->volume.Ready();
  }

  std::vector<DirEntry> List(const RelPath& dir) override {
    return Translated([&] {
      std::vector<DirEntry> out;
      for (const fat::Entry& e : Vol().List(dir)) out.push_back(ToDirEntry(e));
      return out;
    });
  }
  std::optional<DirEntry> Lookup(const RelPath& path) override {
    return Translated([&]() -> std::optional<DirEntry> {
      const std::optional<fat::Entry> e = Vol().Lookup(path);
      if (!e) return std::nullopt;
      return ToDirEntry(*e);
    });
  }
  void SetAttr(const RelPath& path, std::uint8_t attr) override {
    Translated([&] { Vol().SetAttributes(path, attr); });
  }
  void SetTime(const RelPath& path, std::int64_t mtimeNs) override {
    Translated([&] { Vol().SetStamp(path, StampFor(0, mtimeNs)); });
  }
  std::unique_ptr<FileStream> Open(const RelPath& path, OpenMode mode) override {
    return Translated([&]() -> std::unique_ptr<FileStream> {
      // One hold over the test and the creation: no other program's entry
      // can come between them.
      const bios::ImageLock::Guard hold =
          Vol().Hold(mode == OpenMode::Read ? bios::LockMode::kShared : bios::LockMode::kExclusive);
      if (mode == OpenMode::CreateNew && Vol().Lookup(path)) RaiseInOutError(deFileExists);
      return std::make_unique<FatStream>(volume_, Vol().Open(path, ToFatMode(mode)));
    });
  }
  std::unique_ptr<HeldSpan> HoldSpan(bool change) override {
    struct VolumeSpan final : HeldSpan {
      explicit VolumeSpan(bios::ImageLock::Guard g) : guard(std::move(g)) {}
      bios::ImageLock::Guard guard;
    };
    if (!volume_) return nullptr;
    try {
      return std::make_unique<VolumeSpan>(Vol().Hold(change ? bios::LockMode::kExclusive : bios::LockMode::kShared));
    } catch (const fat::Error&) {
      return nullptr;  // in use elsewhere: each operation waits for its own hold
    }
  }
  void Remove(const RelPath& path) override { Translated([&] { Vol().Remove(path); }); }
  void Rename(const RelPath& from, const RelPath& to) override { Translated([&] { Vol().Rename(from, to); }); }
  void Replace(const RelPath& from, const RelPath& to) override {
    Translated([&] {
      const bios::ImageLock::Guard hold = Vol().Hold(bios::LockMode::kExclusive);
      const std::optional<fat::Entry> old = Vol().Lookup(to), moved = Vol().Lookup(from);
      // Another name of the same entry (a change of case) is no entry to replace.
      if (old && !(moved && moved->location == old->location)) {
        if (old->attr & faDirectory)
          Vol().RemoveDir(to);
        else
          Vol().Remove(to);
      }
      Vol().Rename(from, to);
    });
  }
  std::optional<std::string> PathForPrograms(const RelPath& path) const override { return ServedPath(drive_, path); }
  bool CanHoldName(std::string_view name) const override { return fat::IsValidLongName(name); }
  void MakeDir(const RelPath& path) override { Translated([&] { Vol().MakeDir(path); }); }
  void RemoveDir(const RelPath& path) override { Translated([&] { Vol().RemoveDir(path); }); }

  std::int64_t MaxFileBytes(const RelPath&) override { return fat::Space{}.maxFileBytes; }

  SpaceInfo Space() override {
    return Translated([&] {
      const fat::Space s = Vol().FreeSpace();
      SpaceInfo info;
      info.sectorsPerCluster = s.sectorsPerCluster;
      info.bytesPerSector = s.bytesPerSector;
      info.freeClusters = s.freeClusters;
      info.totalClusters = s.totalClusters;
      const std::int64_t cluster = std::int64_t(s.sectorsPerCluster) * s.bytesPerSector;
      info.freeBytes = cluster * s.freeClusters;
      info.totalBytes = cluster * s.totalClusters;
      info.maxFileBytes = s.maxFileBytes;
      return info;
    });
  }
  // A directory is its first cluster (0: the root); any other entry the
  // place of its directory entry, which every name that finds the entry (an
  // alias or its long name, in any case that picks it) gives, and no other
  // entry has (two whose names differ only in case among them).
  std::optional<EntryId> Identity(const RelPath& path) override {
    return Translated([&]() -> std::optional<EntryId> {
      if (path.empty()) return EntryId{false, std::uint64_t(drive_ - 'A'), 0, {}};
      const std::optional<fat::Entry> e = Vol().Lookup(path);
      if (!e) return std::nullopt;
      if (e->attr & faDirectory) return EntryId{false, std::uint64_t(drive_ - 'A'), e->firstCluster, {}};
      return EntryId{false, std::uint64_t(drive_ - 'A'), e->location, "entry"};
    });
  }
  std::uint8_t MediaByte() override { return Translated([&] { return Vol().MediaDescriptor(); }); }
  // The device's change counter; a drive without a device never changes.
  std::optional<std::uint64_t> ChangeStamp() override {
    FatDriveVolume* v = Current();
    return v ? v->device->Poll() : 0;
  }

  std::string FileSystemName() override {
    FatDriveVolume* v = Current();
    if (!v || !v->volume.Ready()) return {};
    try {
      return "FAT" + std::to_string(v->volume.Layout().fatBits);
    } catch (const fat::Error&) {
      return {};
    }
  }

  std::optional<std::string> VolumeLabel() override { return Translated([&] { return Vol().Label(); }); }
  void DeleteVolumeLabel() override { Translated([&] { Vol().DeleteLabel(); }); }
  void CreateVolumeLabel(const std::string& label) override { Translated([&] { Vol().CreateLabel(label); }); }

 private:
  fat::Volume& Vol() {
    if (FatDriveVolume* v = Current()) return v->volume;
    const std::lock_guard<std::mutex> lock(findMutex_);
    if (notReady_.empty()) RaiseInOutError(deNotReady);
    throw EInOutError(deNotReady, notReady_);
  }

  // The volume, looked for again while there is none. Once found it stays,
  // so the pointer is good for as long as this file system.
  FatDriveVolume* Current() {
    if (!find_) return volume_.get();
    const std::lock_guard<std::mutex> lock(findMutex_);
    if (!volume_) volume_ = find_(notReady_);
    return volume_.get();
  }

  template <class F>
  auto Translated(F&& f) -> decltype(f()) {
    return TranslateErrors(volume_.get(), drive_, std::forward<F>(f));
  }

  std::shared_ptr<FatDriveVolume> volume_;
  char drive_;
  std::string notReady_;
  FatVolumeFinder find_;   // empty: the volume (or its absence) is for good
  std::mutex findMutex_;   // the threads' turns at looking for the volume
};

}  // namespace

FatDriveVolume::FatDriveVolume(std::unique_ptr<fat::BlockDevice> blockDevice, char letter)
    : device(std::move(blockDevice)), volume(*device), drive(letter) {}

std::unique_ptr<FileSystem> MakeFatVolumeFileSystem(std::shared_ptr<FatDriveVolume> volume, char letter,
                                                    std::string notReady) {
  return std::make_unique<FatVolumeFileSystem>(std::move(volume), letter, std::move(notReady));
}

std::unique_ptr<FileSystem> MakePendingFatVolumeFileSystem(FatVolumeFinder find, char letter, std::string notReady) {
  return std::make_unique<FatVolumeFileSystem>(nullptr, letter, std::move(notReady), std::move(find));
}

}  // namespace dos

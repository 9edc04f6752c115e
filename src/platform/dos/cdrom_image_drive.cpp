/*
 * Serves an ISO 9660 image as a read-only drive: DOS paths become lookups in an iso::Volume, and
 * the nodes found become directory entries and read streams. A lookup such as Lookup or List
 * fetches the current volume with Vol, folds the path into keys, resolves them and converts the
 * result, all inside Translated, so that an iso::Error leaves as an EInOutError. The opened volume
 * is the one thing that changes in the file system object, and a lock guards it; a stream has its
 * own reference and position. Names match because KeyOfStored and Keys bring both sides to the
 * same form.
 */
#include "platform/dos/cdrom_image_drive.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/served_mounts.h"
#include "platform/iso/iso_error.h"
#include "platform/iso/iso_volume.h"

namespace dos {

namespace {

// The volume's failures as the run time's errors; those about the image
// say which drive and file they concern.
template <class F>
auto TranslateErrors(char drive, const std::string& image, F&& f) -> decltype(f()) {
  // Only iso::Error is caught, so an EInOutError raised inside f passes through unchanged. The
  // volume's codes are handed on as DOS error numbers without a table, so the two sets of numbers
  // must agree.
  try {
    return f();
  } catch (const iso::Error& e) {
    const std::string letter = std::string(1, drive) + ":";
    switch (e.code) {
      case iso::kFileNotFound:
      case iso::kPathNotFound: RaiseInOutError(e.code);
      case iso::kNotReady: throw EInOutError(e.code, "Drive " + letter + " holds no disc: " + e.what() + ".");
      case iso::kGeneralFailure:
        throw EInOutError(e.code, "The CD-ROM image in drive " + letter + " (" + image + ") is damaged: " + e.what() + ".");
      default: throw EInOutError(e.code, std::string(e.what()) + " (drive " + letter + ").");
    }
  }
}

[[noreturn]] void RefuseChange() { RaiseInOutError(deAccessDenied); }

// Rock Ridge names are POSIX names: case counts. Joliet and ISO 9660 names
// are read as DOS and Windows read them: case ignored.
NameRules RulesOf(iso::NameSet names) { return names == iso::NameSet::kRockRidge ? kHostNameRules : kFatNameRules; }

// Entries are found by their DOS names, under the drive's rules.
std::string KeyOfStored(iso::NameSet names, const std::string& stored) {
  // Escaping comes before folding because the paths asked for arrive already escaped and are then
  // folded in Keys; the other order could leave the two sides different. A stored "a:b" becomes
  // "a|3Ab" first, then goes through Fold.
  return RulesOf(names).Fold(DosNameOfHost(stored));
}

// An open file. It shares ownership of its volume, so it goes on reading the disc it was opened on
// even after the drive has moved to another image.
class CdromStream final : public FileStream {
 public:
  CdromStream(std::shared_ptr<iso::Volume> volume, iso::Node file, std::string where, char drive, std::string image)
      : volume_(std::move(volume)), file_(std::move(file)), where_(std::move(where)), drive_(drive), image_(std::move(image)) {}
  std::size_t Read(void* buf, std::size_t n) override {
    // The position moves only after the read has succeeded, by the bytes really read; a read that
    // throws leaves it where it was.
    const std::size_t got = TranslateErrors(drive_, image_, [&] { return volume_->Read(file_, position_, buf, n, where_); });
    position_ += got;
    return got;
  }
  void Write(const void*, std::size_t) override { RefuseChange(); }
  std::int64_t Seek(std::int64_t offset) override {
    // Only a negative offset is refused here. One past the end is accepted, and the next Read
    // passes it to the volume.
    if (offset < 0) RaiseInOutError(deAccessDenied);
    position_ = std::uint64_t(offset);
    return offset;
  }
  std::int64_t Size() override { return std::int64_t(file_.size); }
  void Truncate() override { RefuseChange(); }
  void SetTime(PackedDateTime, std::int64_t) override { RefuseChange(); }
  void Close() override {}

 private:
  std::shared_ptr<iso::Volume> volume_;
  iso::Node file_;
  std::string where_;
  char drive_;
  std::string image_;
  std::uint64_t position_ = 0;
};

class CdromImageFileSystem final : public FileSystem {
 public:
  CdromImageFileSystem(char letter, std::string image) : drive_(letter), image_(std::move(image)) {}
  std::optional<std::string> PathForPrograms(const RelPath& path) const override { return ServedPath(drive_, path); }

  NameRules Rules() const override {
    // Without a disc the names follow the ISO 9660 rules, case ignored, so that path comparison
    // still gets an answer instead of an error.
    const std::shared_ptr<iso::Volume> v = TryVolume();
    return RulesOf(v ? v->Names() : iso::NameSet::kIso9660);
  }
  bool Ready() override {
    try {
      Translated([&] {
        // Opening the volume is not enough: the root's records are read too, so an image whose
        // root cannot be listed counts as not ready.
        const std::shared_ptr<iso::Volume> v = Vol();
        v->Children(v->Root(), "");
      });
      return true;
    } catch (const EInOutError&) {
      return false;
    }
  }
  // The lock in Vol is released before the volume is used, and streams take none, so this answer
  // rests on iso::Volume bearing reads from several threads at once.
  bool ConcurrentReads() const override { return true; }
  std::string FileSystemName() override { return Ready() ? "ISO 9660" : std::string(); }

  std::vector<DirEntry> List(const RelPath& dir) override {
    return Translated([&] {
      const std::shared_ptr<iso::Volume> v = Vol();
      // The last name is followed when it is a link, so listing a link to a directory lists its
      // target. A file is refused like a missing path.
      const std::optional<iso::Node> node = v->Resolve(Keys(*v, dir), true);
      if (!node || node->kind != iso::NodeKind::kDirectory) RaiseInOutError(dePathNotFound);
      std::vector<DirEntry> out;
      for (const iso::Node& child : v->Children(*node, Where(dir))->entries) {
        RelPath path = dir;
        path.push_back(DosNameOfHost(child.name));
        out.push_back(EntryOf(*v, child, path));
      }
      return out;
    });
  }
  WalkListing ListForWalk(const RelPath& dir) override {
    WalkListing listing = FileSystem::ListForWalk(dir);
    // A directory's records are its identity: a walk that meets the same
    // block again below itself has found a loop.
    Translated([&] {
      const std::shared_ptr<iso::Volume> v = Vol();
      const std::optional<iso::Node> node = v->Resolve(Keys(*v, dir), true);
      if (node) listing.inode = node->Block();
    });
    listing.device = VolumeKey();
    return listing;
  }
  std::optional<DirEntry> Lookup(const RelPath& path) override {
    return Translated([&]() -> std::optional<DirEntry> {
      const std::shared_ptr<iso::Volume> v = Vol();
      // The link itself is wanted here, not its target: EntryOf needs the link's own name and time
      // and looks up the target itself.
      const std::optional<iso::Node> node = Find(*v, path, false);
      if (!node) return std::nullopt;
      return EntryOf(*v, *node, path);
    });
  }
  std::unique_ptr<FileStream> Open(const RelPath& path, OpenMode mode) override {
    if (mode != OpenMode::Read) RefuseChange();
    return Translated([&]() -> std::unique_ptr<FileStream> {
      const std::shared_ptr<iso::Volume> v = Vol();
      // Resolve is called directly, not through Find, so that a missing directory on the way is
      // raised as path not found while a missing last name becomes file not found.
      const std::optional<iso::Node> node = v->Resolve(Keys(*v, path), true);
      if (!node) RaiseInOutError(deFileNotFound);
      if (node->kind != iso::NodeKind::kFile) RaiseInOutError(deAccessDenied);
      return std::make_unique<CdromStream>(v, *node, Where(path), drive_, image_);
    });
  }

  void SetAttr(const RelPath&, std::uint8_t) override { RefuseChange(); }
  void Remove(const RelPath&) override { RefuseChange(); }
  void Rename(const RelPath&, const RelPath&) override { RefuseChange(); }
  void MakeDir(const RelPath&) override { RefuseChange(); }
  void RemoveDir(const RelPath&) override { RefuseChange(); }
  void DeleteVolumeLabel() override { RefuseChange(); }
  void CreateVolumeLabel(const std::string&) override { RefuseChange(); }
  void MakeLink(const RelPath&, const std::string&) override { RefuseChange(); }

  SpaceInfo Space() override {
    return Translated([&] {
      const std::uint64_t bytes = Vol()->ImageFile().Bytes();
      SpaceInfo info;
      info.totalBytes = std::int64_t(bytes);
      info.bytesPerSector = iso::kBlockSize;
      info.sectorsPerCluster = 1;
      // Rounds up, so a partly filled last block counts: an image one byte longer than a block has
      // 2 clusters.
      info.totalClusters = (bytes + iso::kBlockSize - 1) / iso::kBlockSize;
      return info;
    });
  }
  // Directories are their records' block; other entries the block of the
  // directory holding them and their stored name (empty files share blocks).
  std::optional<EntryId> Identity(const RelPath& path) override {
    return Translated([&]() -> std::optional<EntryId> {
      const std::shared_ptr<iso::Volume> v = Vol();
      const std::optional<iso::Node> node = Find(*v, path, true);
      if (!node) return std::nullopt;
      if (node->kind == iso::NodeKind::kDirectory) return EntryId{false, VolumeKey(), node->Block(), {}};
      // The root has already returned as a directory, so path has a last component to drop here.
      const std::optional<iso::Node> dir = Find(*v, RelPath(path.begin(), path.end() - 1), true);
      return EntryId{false, VolumeKey(), dir ? dir->Block() : 0, node->name};
    });
  }
  std::uint8_t MediaByte() override {
    // Called only for its failure: a drive without an image raises not ready instead of reporting
    // a medium.
    Translated([&] { Vol(); });
    return 0xF8;  // what the CD-ROM extensions report: a fixed medium
  }
  std::optional<std::string> VolumeLabel() override {
    return Translated([&]() -> std::optional<std::string> {
      const std::string label = Vol()->Label();
      if (label.empty()) return std::nullopt;
      return label;
    });
  }

  bool HoldsLinks() const override { return TryVolume() && TryVolume()->Names() == iso::NameSet::kRockRidge; }
  std::optional<std::string> ReadLink(const RelPath& path) override {
    return Translated([&]() -> std::optional<std::string> {
      const std::shared_ptr<iso::Volume> v = Vol();
      // The last link is not followed, or its target would be found and the entry would never look
      // like a link.
      const std::optional<iso::Node> node = v->Resolve(Keys(*v, path), false);
      if (!node || node->kind != iso::NodeKind::kSymlink) return std::nullopt;
      return node->linkTarget;
    });
  }

 private:
  // The volume of the image now at the path, opened afresh when another
  // file stands there than last time.
  std::shared_ptr<iso::Volume> Vol() const {
    // Raises iso::Error, so callers go through Translated or TryVolume. The lock covers the check
    // and the swap together, so two threads cannot both open a new image.
    std::lock_guard<std::mutex> hold(lock_);
    const std::optional<iso::ImageIdentity> now = iso::IdentityOf(image_);
    if (!now) iso::Fail(iso::kNotReady, "there is no image file " + image_);
    if (!volume_ || volume_->ImageFile().Identity() != *now) {
      // The old volume is dropped before the new one is opened: if opening throws, nothing stale
      // stays behind and the next call tries again. Streams and running operations keep the old
      // one alive through their own references.
      volume_.reset();
      volume_ = std::make_shared<iso::Volume>(image_, KeyOfStored);
    }
    return volume_;
  }
  // For Rules and HoldsLinks, which must answer even when the image is missing or cannot be
  // opened.
  std::shared_ptr<iso::Volume> TryVolume() const {
    try {
      return Vol();
    } catch (const iso::Error&) {
      return nullptr;
    }
  }
  // The entry at path, or nothing when it or a directory on the way is missing.
  std::optional<iso::Node> Find(iso::Volume& v, const RelPath& path, bool followLast) const {
    try {
      return v.Resolve(Keys(v, path), followLast);
    } catch (const iso::Error& e) {
      // Only a missing directory counts as nothing. Other failures, such as damage or a missing
      // disc, go on to the caller, so they are not mistaken for an absent file.
      if (e.code == iso::kPathNotFound) return std::nullopt;
      throw;
    }
  }
  // A drive path as the volume finds it: each DOS name under the rules.
  static std::vector<std::string> Keys(const iso::Volume& v, const RelPath& path) {
    const NameRules rules = RulesOf(v.Names());
    std::vector<std::string> keys;
    keys.reserve(path.size());
    for (const std::string& c : path) keys.push_back(rules.Fold(c));
    return keys;
  }
  // A path as the volume's messages name it: "\DIR\NAME" in shown names.
  static std::string Where(const RelPath& path) {
    // The root gives an empty string; the components "DIR" and "A|3AB" give "\DIR\A:B".
    std::string s;
    for (const std::string& c : path) s += "\\" + ShownName(c);
    return s;
  }
  // Made from the drive letter, not the disc, so it stays the same when the image changes. The
  // letter must be upper case: D gives 3 with the top bit set, which no number below 2^63 can
  // equal.
  std::uint64_t VolumeKey() const { return std::uint64_t(drive_ - 'A') | std::uint64_t(1) << 63; }

  DirEntry EntryOf(iso::Volume& v, const iso::Node& node, const RelPath& path) const {
    DirEntry d;
    d.name = DosNameOfHost(node.name);
    // Two nodes are used from here on: node gives the name, the hidden flag and the time, shown
    // gives the kind, size and executable flag. A link to a 5000-byte file thus has size 5000 but
    // the link's own date.
    iso::Node shown = node;
    if (node.kind == iso::NodeKind::kSymlink) {
      // A link shows what it leads to, as on host drives; one that leads
      // nowhere inside the volume is a system entry of no size.
      d.symlink = true;
      try {
        // When the target is missing or Resolve fails, shown stays the link itself, which is
        // neither directory nor file and so gets faSysFile and size 0 below. Swallowing the error
        // keeps one broken link from failing the whole listing.
        if (std::optional<iso::Node> target = v.Resolve(Keys(v, path), true)) shown = *target;
      } catch (const iso::Error&) {
      }
    }
    d.attr = faReadOnly;
    if (shown.kind == iso::NodeKind::kDirectory) d.attr |= faDirectory;
    if (shown.kind != iso::NodeKind::kDirectory && shown.kind != iso::NodeKind::kFile) d.attr |= faSysFile;
    if (node.hidden || (!node.name.empty() && node.name[0] == '.')) d.attr |= faHidden;
    d.special = shown.kind == iso::NodeKind::kSpecial;
    d.executable = shown.executable;
    d.size = shown.kind == iso::NodeKind::kFile ? std::int64_t(shown.size) : 0;
    d.mtimeNs = node.mtimeNs;
    // A time of 0 means no date and stays 0 rather than being packed as a date in 1970. Fractions
    // of a second are cut off: 1500000000 ns counts as 1 second.
    d.time = node.mtimeNs ? PackDateTime(std::time_t(node.mtimeNs / 1000000000)) : 0;
    return d;
  }

  template <class F>
  auto Translated(F&& f) const -> decltype(f()) {
    return TranslateErrors(drive_, image_, std::forward<F>(f));
  }

  char drive_;
  std::string image_;
  mutable std::mutex lock_;
  mutable std::shared_ptr<iso::Volume> volume_;
};

}  // namespace

// Does not touch the image: it is first opened by a call that needs the volume, so a drive can be
// made before its image exists.
std::unique_ptr<FileSystem> MakeCdromImageFileSystem(char letter, const std::string& imagePath) {
  return std::make_unique<CdromImageFileSystem>(letter, imagePath);
}

}  // namespace dos

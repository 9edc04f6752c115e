#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fat/block_device.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/dir_entry.h"
#include "platform/fat/fat_error.h"
#include "platform/fat/fat_table.h"

namespace fat {

// A path inside the volume: names from the root ("." and ".." already
// resolved by the caller). The root is the empty list.
using Path = std::vector<std::string>;

// A directory entry as the volume reports it.
struct Entry {
  std::string name;            // the long name, else "NAME.EXT" as stored; "" for the root
  std::string shortName;       // "NAME.EXT" as stored (the alias of a long name)
  std::uint8_t attr = 0;
  std::uint32_t size = 0;      // 0 for directories and labels
  DosStamp stamp{0, 0};        // last write
  std::uint32_t firstCluster = 0;
  // Where the short entry lies (sector * 16 + index; 0 for the root): the
  // same for every name of the entry (long name, alias, any case) while it
  // exists, different for every other entry of the volume.
  std::uint64_t location = 0;
};

enum class OpenMode { Read, Write, ReadWrite, Create };

struct Space {
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t bytesPerSector = 512;
  std::uint32_t freeClusters = 0;
  std::uint32_t totalClusters = 0;
  std::uint32_t maxFileBytes = kMaxFileSize;  // the largest file the volume can hold
};

class File;

// A FAT12, FAT16 or FAT32 volume on a block device.
//
// Every operation first makes sure the volume it works on is the one on the
// device now: when the device reports a change it did not make itself (a
// raw sector write, a format, another disk, another program's write to the
// image) it reads the boot sector and the FAT again, so nothing stale is
// ever used. A disk without a usable BPB raises kGeneralFailure; no disk
// raises kNotReady. Damaged structures (chains that loop or leave the disk,
// directories pointing nowhere) raise kGeneralFailure and are never
// followed outside the disk; a boot sector that cannot be trusted raises it
// with Problem::kBadBootSector, a damaged chain with Problem::kDamagedChain.
//
// The FAT is read as it is needed and only part of it is held (see
// FatTable), so a large volume opens at once. A FAT32 volume's FSInfo
// sector, when its signatures are right, gives the free cluster count and
// where allocation starts; after every change it holds the true count, or
// FFFFFFFFh (unknown) when no count is known: while the FAT is being
// written (within a hold of several changes, until the hold ends), and
// when nothing counted the clusters since the volume was last read from
// the device. The boot sector is written only for its label, and
// then the FAT32 backup boot sector too, so the two stay equal.
//
// Changes are written in the order data, FAT (every copy), directory entry
// when space is added, and directory entry first when space is released,
// so a directory entry never points at clusters the FAT calls free.
// Allocation is all or nothing: a write that does not fit raises kDiskFull
// and leaves the file as it was; one that would make a file larger than
// kMaxFileSize raises kDiskFull with Problem::kFileTooLarge.
//
// Names are looked up by their long name or their 8.3 name: a name written
// exactly as an entry's picks that entry; only without one does the name
// compare without regard to case (ASCII letters), and when it then matches
// several entries (other systems write names that differ only in case) it
// is refused as ambiguous. A new name that is a plain 8.3 name with its base
// and extension each in one case is stored as an 8.3 entry, upper case, with
// Windows NT's flags for a part in lower case; any other name as VFAT
// long-name entries before a generated unique 8.3 alias. Deleting and renaming keep
// the long-name entries with their short entry. Entries whose name is no
// FAT name, and directories that lead back into themselves, are damage:
// listing them fails (Problem in the error) and they are never followed; a
// damaged entry still holds its names, so naming it fails the same way and
// no new entry takes them. An image shorter than the file system its boot
// sector describes is damaged as a whole: nothing on it is read or written.
//
// Each operation here and of its files holds the device for its span
// (BlockDevice::Hold: shared to read, exclusive to change), so another
// program's write never comes in the middle of one, and what was cached
// of the disk is checked when the hold is taken. An operation that cannot
// have its hold raises kSharingViolation with Problem::kImageInUse.
class Volume {
 public:
  using Clock = std::function<std::time_t()>;
  // `clock` gives the time stamped on new and written entries (default: now).
  explicit Volume(BlockDevice& device, Clock clock = nullptr);
  ~Volume();
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  // Holds the disk for a span of several operations that no other
  // program's write may come between (the operations' own holds nest in
  // it). Raises kSharingViolation (Problem::kImageInUse, where: the image).
  // Within a hold that takes the device's lock afresh, the FSInfo sector
  // keeps the unknown count its first FAT write gave it until the hold
  // ends, and takes the true count then, once for all the hold's changes.
  // A hold must end before its volume goes.
  [[nodiscard]] bios::ImageLock::Guard Hold(bios::LockMode mode);

  // Whether a FAT volume can be read from the device now. Never raises.
  bool Ready();
  VolumeLayout Layout();

  // The entries of a directory in stored order, without "." and ".."; the
  // root's list includes its volume label entry. Raises kPathNotFound.
  std::vector<Entry> List(const Path& dir);
  // The file or directory a path names (labels are not files); the root is
  // reported as a directory named "". Raises kPathNotFound for a missing
  // parent directory.
  std::optional<Entry> Lookup(const Path& path);

  // Sets read-only, hidden, system and archive; the directory bit must stay
  // as it is and the label bit cannot be given (kAccessDenied).
  void SetAttributes(const Path& path, std::uint8_t attr);
  // Read, Write and ReadWrite open an existing file; Create makes a new
  // empty file or empties an existing one. A directory, a read-only file
  // opened for writing or a full root directory give kAccessDenied.
  // The last-write stamp of a file or directory, set without opening it
  // (the root has none: kAccessDenied).
  void SetStamp(const Path& path, DosStamp stamp);
  std::unique_ptr<File> Open(const Path& path, OpenMode mode);
  // Makes the new file `path` holding `data` in one change: its data, then
  // the FAT, then its directory entries, each written once, so that an
  // interruption leaves at worst clusters no entry owns. False, and
  // nothing changed, when the name is taken; otherwise the errors of Open
  // and File::Write.
  bool CreateFile(const Path& path, std::string_view data);
  // A file CreateFiles makes: its name in the directory, and its bytes.
  struct NewFile {
    std::string name;
    std::string_view data;
  };
  // Makes new files in the directory `dir`, in order, each as CreateFile
  // makes one, in one change: first the data of all of them (into clusters
  // the FAT still calls free, in few transfers), then for one file after
  // the other its FAT and its entries. An interruption so leaves the files
  // before the one being made whole. Returns how many were made: it stops
  // before a file whose name is taken, and before one that does not fit
  // unless that is the first (which raises kDiskFull). Otherwise the errors
  // of CreateFile, the files before the failing one made.
  std::size_t CreateFiles(const Path& dir, std::span<const NewFile> files);
  void Remove(const Path& path);
  // Renames or moves a file or directory; the target must not exist
  // (kAccessDenied), nor lie inside the directory being moved.
  void Rename(const Path& from, const Path& to);
  void MakeDir(const Path& path);
  // Removes an empty directory (else kAccessDenied).
  void RemoveDir(const Path& path);

  Space FreeSpace();
  std::uint8_t MediaDescriptor();

  // The volume label of the root directory's label entry, trailing blanks
  // removed; nothing when there is none.
  std::optional<std::string> Label();
  // Removes the label entry, if any.
  void DeleteLabel();
  // Creates the label entry (its first 11 bytes, as given). kAccessDenied
  // when a label exists or the root directory is full, kPathNotFound for a
  // label LabelProblem refuses (dir_entry.h).
  void CreateLabel(const std::string& label);

 private:
  friend class File;
  struct Mounted;
  struct Slot;
  struct Dir;
  struct Found;
  struct ParsedDir;

  Mounted& Mount();
  void RequireWritable();
  void Synced();
  // The end of a hold that took the device's lock afresh (see Hold).
  void EndOfHold();
  DosStamp Now() const;

  // Reads the FSInfo sector of a FAT32 volume just mounted.
  void LoadFsInfo(Mounted& m);
  // Before the FAT is written: an FSInfo count on the disk is about to be
  // wrong, so it is marked unknown.
  void MarkFsInfoUnknown();
  // After a change: the FSInfo sector says what the FAT says.
  void SettleFsInfo();
  // An entry's first cluster on this volume.
  std::uint32_t ClusterOf(const RawDirEntry& raw) const;

  // One sector, from the sector cache when it holds it (and kept there).
  std::vector<std::uint8_t> ReadSector(std::uint32_t lba);
  void ReadSectorTo(std::uint32_t lba, std::uint8_t* out);
  // Brings the sectors into the cache, each run of them in one transfer.
  void Prefetch(const std::vector<std::uint32_t>& sectors);
  void WriteSector(std::uint32_t lba, const std::uint8_t* data);
  // `count` sectors in one transfer.
  void ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out);
  void WriteSectors(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data);
  void ReadRaw(const Slot& slot, RawDirEntry& out);
  void WriteRaw(const Slot& slot, const RawDirEntry& entry);
  void FlushFat();
  // Links clusters[had..] after clusters[0..had) into one chain ending
  // there (in the FAT held; FlushFat writes it).
  void LinkClusters(const std::vector<std::uint32_t>& clusters, std::size_t had);
  // Writes bytes [at, end) of a file whose clusters are `clusters` and
  // whose old size is `oldSize`: `data` holds bytes [at, end), or is null
  // for a gap of zeros. Bytes past the old end that a written sector
  // carries are cleared; those before it are kept.
  void WriteFileData(const std::vector<std::uint32_t>& clusters, const std::uint8_t* data, std::uint32_t at,
                     std::uint32_t end, std::uint32_t oldSize);
  // Writes new files' data into their clusters (clusters[k] for files[k]),
  // runs of clusters that follow one another on the disk in one transfer.
  void WriteNewData(std::span<const NewFile> files, const std::vector<std::vector<std::uint32_t>>& clusters);

  Dir RootDir();
  Dir DirOf(const RawDirEntry& entry);
  // The sectors of a directory and how many entries it may hold.
  std::vector<std::uint32_t> DirSectors(const Dir& dir, std::uint32_t& maxEntries);
  Entry EntryOf(const Found& found) const;
  // Visits the in-use entries of a directory in order, each with the slots
  // of the long-name entries that belong to it; stops when fn returns false.
  // fn must not write to the directory (see Parsed).
  void Scan(const Dir& dir, const std::function<bool(const Found&)>& fn);
  // The in-use entries of a directory. Those of the directories read last
  // are kept, and read again only from the first sector written since (or
  // from the old end of a directory grown by clusters).
  const std::vector<Found>& Parsed(const Dir& dir);
  ParsedDir& ParsedEntry(const Dir& dir);
  // Reads the entries of a directory of these sectors from slot `from` on
  // (where no long-name run is pending) into `into`.
  void ParseDir(const std::vector<std::uint32_t>& sectors, std::uint32_t maxEntries, std::uint32_t from,
                ParsedDir& into);
  // Sectors [lba, lba + count) are being written with `data`: directories
  // kept with any of them are read again, when next needed, from the first
  // entry the write changes (from the sector's first when the sector cache
  // does not hold what it replaces).
  void NoteDirWrite(std::uint32_t lba, std::uint32_t count, const std::uint8_t* data);
  // The entry the last name of `path` names in `dir` (the directory the
  // rest of `path` names), by the rules in name_lookup.cpp: an exact match
  // first, else the one entry equal without regard to case. Several equally
  // good matches raise Problem::kAmbiguousName; a damaged entry that the
  // name matches raises Problem::kDamagedName. Nothing when none matches.
  std::optional<Found> Find(const Dir& dir, const Path& path);
  std::optional<Found> FindLabel();
  // The directory a path names (kPathNotFound when it does not exist);
  // `visited` receives the first cluster of every directory on the way.
  // Whether the chain from `first` reaches one of `held` (0 for the root
  // is not followed); a damaged chain counts as far as it can be followed.
  bool RunsInto(std::uint32_t first, const std::set<std::uint32_t>& held);
  // `held` receives every cluster of the directories on the way (the named
  // one included). A directory met again on the way is a loop:
  // kGeneralFailure with Problem::kDirectoryLoop.
  Dir ResolveDir(const Path& path, std::vector<std::uint32_t>* visited = nullptr,
                 std::set<std::uint32_t>* held = nullptr);
  // What a new entry's name is stored as: its 8.3 name, or its long name
  // and an alias unique in `dir` (`renamed`'s own alias does not count).
  // kPathNotFound for a name FAT cannot hold, kAccessDenied for a device.
  struct NewName;
  NewName PlanName(const Dir& dir, std::string_view name, const Found* renamed = nullptr);
  // Slot number `position` of a directory of `sectors`.
  static Slot SlotAt(const std::vector<std::uint32_t>& sectors, std::uint32_t position);
  // Long-name entries in use right before slot number `position` of a
  // directory of `sectors` belong to no short entry when that slot is free
  // or about to take a new one: an entry written there would go by their
  // name. Marks them deleted.
  void FreeStrayLongNamesBefore(const std::vector<std::uint32_t>& sectors, std::uint32_t position);
  // n consecutive free slots of the directory, growing a subdirectory by
  // clusters as needed, stray long-name entries before them freed;
  // kAccessDenied (Problem::kRootFull) when the root has no room.
  std::vector<Slot> FreeRun(const Dir& dir, std::size_t n);
  // Writes the long-name entries (if any) and the short entry `entry`
  // under `name` into `slots` (one per entry).
  void WriteEntries(const std::vector<Slot>& slots, const NewName& name, RawDirEntry entry);
  // FreeRun and WriteEntries; the short entry's slot.
  Slot AddEntry(const Dir& dir, const NewName& name, const RawDirEntry& entry);
  void MarkDeleted(const Slot& slot);
  // Marks the entry and its long-name entries deleted.
  void DeleteEntry(const Found& found);
  bool IsEmptyDir(const Dir& dir);
  // Allocates one cluster for a directory: its first sector from
  // `firstSector` (or zeros), the rest zeros, then the FAT entry (linked
  // after `linkAfter` when that is not 0).
  std::uint32_t AllocateDirCluster(const std::uint8_t* firstSector, std::uint32_t linkAfter);
  // Frees a chain as far as it is sound (a damaged tail stays allocated),
  // and no more than `limit` clusters: a file's size bounds what it owns.
  void FreeChain(std::uint32_t first, std::uint32_t limit = UINT32_MAX);
  // What a file entry's size accounts for.
  std::uint32_t ClustersOf(const RawDirEntry& raw) const;
  // Keeps the label copy of a DOS 4 extended boot sector equal to the
  // root directory's label (DOS 4 and later compare the two).
  void SetBootLabel(const ShortName& label);
  // Runs a change: the volume must be writable; when the change fails part
  // way, the next operation reads the disk afresh.
  void Mutate(const std::function<void()>& change);

  BlockDevice& device_;
  Clock clock_;
  std::unique_ptr<Mounted> mounted_;
  std::uint64_t mounts_ = 0;
  bool settleAtHoldEnd_ = false;  // a hold of ours will settle FSInfo when it ends
};

// An open file of a volume (the volume must outlive it). Every call checks
// that the disk is still the one the file was opened on and that its
// directory entry is still there; otherwise it raises kGeneralFailure, or
// kNotReady when the drive is empty.
class File {
 public:
  ~File();
  // Up to n bytes from the current position; 0 at the end.
  std::size_t Read(void* buffer, std::size_t n);
  // All n bytes at the current position, growing the file as needed (a gap
  // after the end reads as zeros), or kDiskFull and nothing written.
  void Write(const void* buffer, std::size_t n);
  std::uint32_t Seek(std::uint64_t position);
  std::uint32_t Position() const { return position_; }
  std::uint32_t Size();
  // Makes the current position the end of the file (shorter or longer).
  void Truncate();
  // The write date and time the entry keeps from now on.
  void SetStamp(DosStamp stamp);
  void Close();

 private:
  friend class Volume;
  File(Volume& volume, std::uint32_t slotLba, std::uint32_t slotIndex, const ShortName& name, OpenMode mode,
       std::uint64_t mediaId, std::string path);
  RawDirEntry Reload();
  // The first `count` clusters of the file whose entry is `raw` (fewer
  // when its chain ends early), walked once and kept while the FAT stays as
  // it was; a damaged chain raises kGeneralFailure (Problem::kDamagedChain).
  const std::vector<std::uint32_t>& Clusters(const RawDirEntry& raw, std::uint32_t count);
  // Raises kGeneralFailure (Problem::kDamagedChain) when `have` clusters
  // hold fewer than `bytes` bytes.
  void RequireClusters(const RawDirEntry& raw, std::size_t have, std::uint64_t bytes) const;
  // Keeps `chain` as the file's clusters as the FAT now has them.
  void KeepClusters(std::vector<std::uint32_t> chain);
  // Writes n bytes of data at `at` (none: just grows the file to `at`),
  // allocating what the new size needs.
  void Resize(const std::uint8_t* data, std::uint32_t at, std::uint32_t n);

  Volume& volume_;
  std::uint32_t slotLba_;
  std::uint32_t slotIndex_;
  ShortName name_;
  OpenMode mode_;
  std::uint64_t mediaId_;
  std::uint32_t position_ = 0;
  std::optional<DosStamp> stamp_;
  bool open_ = true;
  std::string path_;  // for messages, as PathText gives it
  std::vector<std::uint32_t> chain_;
  std::uint64_t chainMount_ = 0, chainVersion_ = 0;
};

}  // namespace fat

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/name_rules.h"
#include "platform/dos/packed_time.h"

namespace dos {

// A path inside one drive: its components from the drive's root, with "."
// and ".." already resolved. The root is the empty list.
using RelPath = std::vector<std::string>;

// One directory entry as the file system reports it.
struct DirEntry {
  std::string name;              // as stored (FAT: 8.3 in the case its flags give)
  std::uint8_t attr = 0;         // fa* bits
  std::int64_t size = 0;         // bytes; 0 for directories
  PackedDateTime time = 0;       // DOS packed local date and time
  std::int64_t mtimeNs = 0;      // full-precision modification time (ns since epoch), 0 if unknown
  bool symlink = false;          // a symbolic link on a host drive (attributes are its target's)
  bool special = false;          // a device, fifo or socket (links followed): nothing opens it
  bool executable = false;       // host drives: a regular file with execute permission
};

// What a tree walk needs of one entry. Kinds come from the listing itself
// where the file system reports them, so no status query is made per entry.
enum class EntryKind : std::uint8_t {
  File,       // a regular file (for a symbolic link: its target is one)
  Directory,  // a directory (for a symbolic link: its target is one)
  Other,      // a device, fifo, socket or dangling link: nothing to read
};

struct WalkEntry {
  std::string name;
  EntryKind kind = EntryKind::File;
  bool symlink = false;  // a symbolic link on a host drive; a walk never enters one
};

// One directory as a tree walk sees it.
struct WalkListing {
  std::vector<WalkEntry> entries;  // the file system's order, without "." and ".."
  // The directory belongs to one of the kernel's virtual file systems (proc,
  // sysfs, devpts, cgroup and the like): no user files, and their readers
  // can block. A walk lists nothing there and goes no deeper.
  bool kernelFileSystem = false;
  // The directory's identity on the host (device and inode), 0 when there
  // is none, so a walk can notice a directory mounted inside itself.
  std::uint64_t device = 0, inode = 0;
};

struct SpaceInfo {
  std::int64_t totalBytes = 0;
  std::int64_t freeBytes = 0;
  // int 21h 36h's view: sectors per cluster, bytes per sector, clusters.
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t bytesPerSector = 0;
  std::uint64_t freeClusters = 0;
  std::uint64_t totalClusters = 0;
  // The largest file the drive can hold (FAT: 4 GB less one byte), so that
  // a copy of a larger one can be refused before it starts; 0 when the
  // drive knows no such limit.
  std::int64_t maxFileBytes = 0;
};

// Create makes the file or cuts an existing one to nothing; CreateNew makes
// a file that does not exist yet and raises deFileExists for any entry of
// that name (a dangling link included), so it never replaces anything.
enum class OpenMode { Read, Write, ReadWrite, Create, CreateNew };

// What a drive resolves a path to, so that two names of one entry (a link
// and its target, an 8.3 alias and its long name) compare equal. Host
// drives: the device and inode; floppy drives: the drive and the entry's
// place in its directory.
struct EntryId {
  bool host = false;
  std::uint64_t volume = 0;
  std::uint64_t node = 0;
  std::string name;
  bool operator==(const EntryId&) const = default;
};

// An open file. Errors raise EInOutError.
class FileStream {
 public:
  virtual ~FileStream() = default;
  // Reads up to n bytes; returns how many were read (0 at the end).
  virtual std::size_t Read(void* buf, std::size_t n) = 0;
  // Writes all n bytes or raises (a full disk is deDiskFull, never a short write).
  virtual void Write(const void* buf, std::size_t n) = 0;
  virtual std::int64_t Seek(std::int64_t offset) = 0;  // absolute position
  virtual std::int64_t Size() = 0;
  virtual void Truncate() = 0;  // cut the file at the current position
  // Sets the modification time the file keeps after closing.
  virtual void SetTime(PackedDateTime time, std::int64_t mtimeNs) = 0;
  // Flushes and closes; raises if the data could not be written.
  virtual void Close() = 0;
  // Copies up to n bytes from source's position to this stream's position,
  // the fastest way the two streams allow: between two host files the
  // kernel copies (no buffer passes through the program), otherwise each
  // drive reads and writes in its own blocks. Returns how many bytes were
  // copied; fewer than n only at the end of source.
  virtual std::size_t CopyFrom(FileStream& source, std::size_t n);
};

// The chunk loop of a file copy: copies from In to Out the fastest way the
// two streams allow (CopyFrom) and stops on a short chunk once Size bytes
// (the source's size when the copy began) have been copied. The first
// chunk is 1 MiB; chunks grow while they go fast (a fast disk copies a
// large file in few calls) and shrink again when they go slowly, so that
// BetweenChunks, called after each, comes often on a slow disk too. A false
// from BetweenChunks ends the copy there. Returns the bytes copied; read
// and write failures raise EInOutError.
std::int64_t CopyStream(FileStream& In, FileStream& Out, std::int64_t Size, const std::function<bool()>& BetweenChunks);

// Opens a stream by the name it is given (the caller binds the directory).
using StreamMaker = std::function<std::unique_ptr<FileStream>(const std::string& name)>;

// Makes the scratch file a copy is written to before it takes its name:
// CreateNew (an OpenMode::CreateNew of a name in the destination's
// directory) of the first free one of ~HV00000.TMP to ~HV99999.TMP, from
// number First on; 8.3, so every drive can hold it. The name is taken by
// creating the file, never after a test, so no entry is ever replaced. Name
// receives the name made; deAccessDenied when every one is taken.
std::unique_ptr<FileStream> CreateScratchFile(const StreamMaker& CreateNew, std::size_t First, std::string& Name);

// The files of one directory, opened for reading one after another (a text
// search reads every file of each directory), each with what the
// directory's listing said of it. On drives with ConcurrentReads several
// threads may open files through one of these at once.
class DirectoryFiles {
 public:
  virtual ~DirectoryFiles() = default;
  // What FileSystem::Open of the directory's path plus name for reading
  // gives, errors included. listedAsFile: the listing has just shown a
  // regular file of that name, not a link (a drive may then skip asking
  // for its kind again before the open).
  virtual std::unique_ptr<FileStream> OpenForRead(const std::string& name, bool listedAsFile) = 0;
};

// The file system behind one drive letter. Paths are inside the drive; the
// DOS layer above resolves drive letters, current directories, "." and "..".
// Every failure raises EInOutError with a DOS error code.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual NameRules Rules() const = 0;
  // Whether the drive's root can be read now (a disk is present and readable).
  // Never raises and never asks the user.
  virtual bool Ready() = 0;

  // Every entry of a directory, in the file system's own order, without "."
  // and "..". On a FAT root this includes the volume label entry.
  // A missing directory raises dePathNotFound; no disk raises deNotReady.
  virtual std::vector<DirEntry> List(const RelPath& dir) = 0;
  // The listing a tree walk uses: names and kinds only, cheaper than List
  // where the file system can give kinds without a status per entry.
  // Errors as List.
  virtual WalkListing ListForWalk(const RelPath& dir);
  // Whether files of this drive may be opened and read by several threads
  // at once (each thread with its own stream).
  virtual bool ConcurrentReads() const { return false; }
  // The entry a path names (matched by the drive's name rules), or nothing.
  // The root itself is reported as a directory named "".
  virtual std::optional<DirEntry> Lookup(const RelPath& path) = 0;

  virtual void SetAttr(const RelPath& path, std::uint8_t attr) = 0;
  // Sets the modification time of a file or directory without opening it
  // (ns since the epoch); drives that cannot raise deAccessDenied.
  virtual void SetTime(const RelPath& path, std::int64_t mtimeNs);
  virtual std::unique_ptr<FileStream> Open(const RelPath& path, OpenMode mode) = 0;
  // The files of the directory dir, for opening one after another. The
  // directory is not checked here; a missing one fails each open.
  virtual std::shared_ptr<DirectoryFiles> FilesOf(const RelPath& dir);
  virtual void Remove(const RelPath& path) = 0;
  // Rename or move within this drive; the target must not exist.
  virtual void Rename(const RelPath& from, const RelPath& to) = 0;
  // Rename onto an entry that may exist: a file there, or an empty
  // directory when `from` is one, is replaced (the save of an editor that
  // writes a new file and renames it over the old one). Drives that hold a
  // lock on their disk do it under one exclusive hold, so another writer
  // sees the old entry or the new one, never neither; the default removes
  // and renames in two steps.
  virtual void Replace(const RelPath& from, const RelPath& to);
  // Whether a new entry may take this name here (FAT: a long name it can
  // store); the question comes before a change, so that a name the drive
  // cannot hold is told as such rather than as a missing path.
  virtual bool CanHoldName(std::string_view name) const { return !name.empty(); }
  virtual void MakeDir(const RelPath& path) = 0;
  virtual void RemoveDir(const RelPath& path) = 0;  // only when empty

  virtual SpaceInfo Space() = 0;
  // The space of the file system the directory dir is on (a host drive may
  // span several); the drive's Space() where there is only one.
  virtual SpaceInfo SpaceAt(const RelPath& dir) { return Space(); }
  // The largest file the file system that holds dir takes (SpaceInfo's
  // maxFileBytes), told without measuring the free space; 0 when it knows
  // no such limit.
  virtual std::int64_t MaxFileBytes(const RelPath& dir) { return SpaceAt(dir).maxFileBytes; }
  // The entry a path resolves to (links followed), or nothing when none
  // (or when the drive cannot tell: then paths compare by their text).
  virtual std::optional<EntryId> Identity(const RelPath&) { return std::nullopt; }
  // A stamp that changes with every change of the drive's contents, for a
  // file system whose changes the kernel cannot report (a floppy's disk
  // image, written by anyone); nothing for one whose host directories can
  // be watched themselves.
  virtual std::optional<std::uint64_t> ChangeStamp() { return std::nullopt; }
  // Holds the drive for a run of operations that no other program's write
  // may come between (each operation's own hold nests in it), so what was
  // read of the disk stays good from one to the next; `change`: the run
  // may write. Held until the object returned ends; nothing when the drive
  // has no holds or another program holds it now (each operation then
  // holds it for itself, as always).
  struct HeldSpan {
    virtual ~HeldSpan() = default;
  };
  virtual std::unique_ptr<HeldSpan> HoldSpan(bool change) { return nullptr; }
  virtual std::uint8_t MediaByte() = 0;  // int 21h 1Ch: F8h for fixed disks
  // The name of the file system on an image drive ("FAT12", "FAT16",
  // "FAT32", "ISO 9660"); empty for host drives and when none can be read.
  // Never raises.
  virtual std::string FileSystemName() { return {}; }

  // Volume label (FCB delete and create of a volume-label entry).
  virtual std::optional<std::string> VolumeLabel() { return std::nullopt; }
  virtual void DeleteVolumeLabel() {}
  virtual void CreateVolumeLabel(const std::string& label);

  // The host path behind a drive path, for drives that are host directories.
  virtual std::optional<std::string> HostPath(const RelPath& path) const { return std::nullopt; }
  // The path another program opens the entry by: the host path, or for an
  // image drive its path in the mount that serves the drive (nothing while
  // none does). The program itself never reads through it.
  virtual std::optional<std::string> PathForPrograms(const RelPath& path) const { return HostPath(path); }
  // The identities of the directories an entry really lies in, links
  // resolved, nearest first (for one that does not exist yet, its parent
  // and the parent's own); empty on drives without links, where a path's
  // parents are all there is. A tree operation asks it so that no
  // destination reached through a link lands inside its own source.
  virtual std::vector<EntryId> RealAncestors(const RelPath& path) { return {}; }

  // Symbolic links. Drives that hold none (floppies) say so, read nothing
  // and refuse to make one (deAccessDenied).
  virtual bool HoldsLinks() const { return false; }
  // The text a link at path holds, or nothing when path is no link.
  virtual std::optional<std::string> ReadLink(const RelPath& path) { return std::nullopt; }
  // A new link at path holding target; raises when an entry is there.
  virtual void MakeLink(const RelPath& path, const std::string& target);
  // Gives a regular file the execute permission where it is readable
  // (host drives: the read bits' execute counterparts); drives without
  // execute permissions keep the file as it is.
  virtual void MarkExecutable(const RelPath& path) {}
};

}  // namespace dos

#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/attributes.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_system.h"

namespace dos {

// A DOS path resolved to its drive and its components inside the drive: a
// handle that answers everything about the entry and changes it without
// resolving the path again (DosSystem's services on a path are these on
// its Resolve). Valid while the drive table stays as it is.
struct ResolvedPath {
  Drive* drive = nullptr;
  RelPath path;

  FileSystem& Fs() const { return drive->Fs(); }
  bool IsRoot() const { return path.empty(); }
  // The full DOS path, as DosSystem::ExpandFileName gives it (without a
  // trailing "\" except at a root).
  std::string FullPath() const;
  // The entry (a drive's root: a directory named ""), or nothing when there
  // is none or its drive cannot be read; never raises.
  std::optional<DirEntry> Find() const;
  // What the drive resolves the entry to; nothing when there is none.
  std::optional<EntryId> Identity() const;
  // A drive's root cannot be opened (deAccessDenied) or deleted (deFileNotFound).
  std::unique_ptr<FileStream> Open(OpenMode mode) const;
  void Delete() const;
  // Renames or moves within the drive; deNotSameDevice across drives.
  void RenameTo(const ResolvedPath& to) const;
  // Takes to's place, replacing the file there (FileSystem::Replace).
  void ReplaceOnto(const ResolvedPath& to) const;
  // The directory that holds the entry (a root is its own), and an entry
  // of this directory.
  ResolvedPath Parent() const;
  ResolvedPath Child(const std::string& name) const;
  // The space of the file system that holds the directory the entry is in,
  // and the largest file it takes (FileSystem::MaxFileBytes).
  SpaceInfo SpaceOfParent() const;
  std::int64_t MaxFileBytesOfParent() const;
};

struct SearchState;

// The run time's search record: the entry found and the search's own state.
struct TSearchRec {
  std::string Name;
  std::uint8_t Attr = 0;
  std::int64_t Size = 0;
  PackedDateTime Time = 0;
  std::int64_t MtimeNs = 0;
  bool Symlink = false;
  bool Executable = false;  // host drives: a regular file with execute permission
  std::shared_ptr<SearchState> State;
};

// The DOS services of one process: its drives, its current drive, and a
// current directory per drive. Paths are DOS paths ("C:\home\me\x",
// "x\y", "..", "\root", "D:rel"); "/" is accepted as a separator as DOS
// does. "." and ".." are resolved textually and never climb above a
// drive's root, so no DOS path reaches outside its drive.
class DosSystem {
 public:
  explicit DosSystem(DriveTable table);

  DriveTable& Drives() { return drives_; }

  int CurrentDrive() const { return currentDrive_; }  // 0 for A:
  // Makes a drive current when it exists; otherwise nothing changes (as DOS).
  void SetCurrentDrive(int number);

  // Changes the current directory, and the current drive when the path
  // names one. Raises dePathNotFound (or deNotReady, deInvalidDrive).
  void ChDir(const std::string& path);
  // The directory ChDir(path) would make current, as GetDir would then
  // spell it ("C:\dir\sub", "C:\"), with nothing made current. Raises as
  // ChDir does. What reads a directory takes its path from here instead of
  // changing to it.
  std::string DirectoryPath(const std::string& path) const;
  // "C:\dir\sub" (or "C:\" at the root) for drive number d: 0 the current
  // drive, 1 for A:, as the run time's GetDir.
  std::string GetDir(int d = 0) const;
  std::string CurrentDirectory() const { return GetDir(0); }

  // Resolves a DOS path to its drive and components. Raises deInvalidDrive
  // for an unknown drive and dePathNotFound for a name the drive cannot hold.
  ResolvedPath Resolve(const std::string& path) const;
  // A drive's answer for a DOS path (nothing when the path does not resolve).
  using HostPathQuery = std::optional<std::string> (FileSystem::*)(const RelPath&) const;
  std::optional<std::string> AskDrive(const std::string& path, HostPathQuery query) const;
  // The full DOS path: drive letter and colon, "\"-separated components, "."
  // and ".." resolved, a trailing "\" kept; names upper-cased on drives whose
  // names ignore case (DOS's expansion), kept as they are elsewhere.
  std::string ExpandFileName(const std::string& path) const;
  // The DOS path of a resolved path (drive root: "C:\").
  static std::string FormatPath(const Drive& drive, const RelPath& path);

  // Directory search: 0 when an entry was found, else the DOS error code
  // (deNoMoreFiles when nothing matches, dePathNotFound, deNotReady, ...).
  // The pattern's last component is the mask; a mask without wildcards
  // names one entry by the drive's name rules. Entries with hidden, system,
  // directory or volume-label bits not in attrMask are skipped; attrMask
  // faVolumeID alone finds only the volume label. "." and ".." are found in
  // directories other than the root.
  int FindFirst(const std::string& pattern, int attrMask, TSearchRec& rec);
  int FindNext(TSearchRec& rec);
  void FindClose(TSearchRec& rec);

  std::uint8_t GetAttr(const std::string& path);
  // The entry a path names (a drive's root: a directory named ""), or
  // nothing when there is none or its drive cannot be read. One status
  // query on a host drive; never raises.
  std::optional<DirEntry> Find(const std::string& path);
  // Whether an entry other than a drive's root exists: its attributes can be read.
  bool Exists(const std::string& path);
  void SetAttr(const std::string& path, std::uint8_t attr);
  std::unique_ptr<FileStream> Open(const std::string& path, OpenMode mode);
  void DeleteFile(const std::string& path);
  // Renames or moves within one drive; across drives it fails with
  // deNotSameDevice, as DOS does.
  void RenameFile(const std::string& from, const std::string& to);
  void MkDir(const std::string& path);
  void RmDir(const std::string& path);

  // Free and total bytes of drive d (0 current, 1 A:); -1 when the drive
  // does not exist or is not ready.
  std::int64_t DiskFree(int d);
  std::int64_t DiskSize(int d);
  // The space of the file system the directory dir is on (which on a host
  // drive need not be the one of the drive's root); raises when it cannot
  // be measured.
  SpaceInfo SpaceIn(const std::string& dir);
  // What the drive resolves path to (see EntryId), or nothing when it
  // names no entry. Two paths name one entry when their identities match.
  std::optional<EntryId> Identity(const std::string& path);
  // Whether path really lies strictly inside the directory tree, every
  // link resolved (see FileSystem::RealAncestors); false on drives
  // without links, where the path's text and parents tell.
  bool LiesInside(const std::string& path, const std::string& tree);
  // Symbolic links (see FileSystem): whether path's drive holds them, the
  // text of the link at path (nothing when it is none), a new link.
  bool HoldsLinks(const std::string& path) const;
  std::optional<std::string> ReadLink(const std::string& path);
  void MakeLink(const std::string& path, const std::string& target);
  // Gives the file the execute permission where its drive has one.
  void MarkExecutable(const std::string& path);
  // int 21h 36h; raises when the drive is absent or not ready.
  SpaceInfo DiskSpace(int d);
  // int 21h 1Ch's media descriptor byte of drive d (0 current, 1 A:).
  std::uint8_t MediaByte(int d);

  // The file-control-block services for volume labels (int 21h 13h and
  // 16h with an extended FCB of attribute 08h) on drive number (0 for A:).
  void DeleteVolumeLabel(int number);
  void CreateVolumeLabel(int number, const std::string& label);

  // GetDriveType (drive number 0 for A:): 0, 2, 3 or 4.
  int DriveType(int number) const;
  bool IsCDROM(int number) const;

  // The host path behind a DOS path, when its drive is a host directory.
  std::optional<std::string> HostPath(const std::string& path) const;
  // The path another program opens a DOS path by (FileSystem::PathForPrograms):
  // the host path, or on an image drive its path in the drive's mount.
  std::optional<std::string> PathForPrograms(const std::string& path) const;
  // The DOS path of a host path, when a host drive or an image drive's
  // mount holds it.
  std::optional<std::string> DosPathOfHost(const std::string& hostPath);

 private:
  Drive& DriveOrRaise(int number) const;
  // path resolved, raising dePathNotFound unless it names a directory.
  ResolvedPath ResolveDirectory(const std::string& path) const;
  Drive* DriveByRunTimeNumber(int d);  // 0 current, 1 A:
  int FillNext(TSearchRec& rec);

  mutable DriveTable drives_;
  int currentDrive_ = 2;
  std::vector<RelPath> currentDirs_ = std::vector<RelPath>(26);
};

// The process's DOS services. Until a program or test installs its own,
// the first use loads the drive table from the platform config directory.
DosSystem& System();
// Installs a DOS system for the process; returns the previous one.
std::unique_ptr<DosSystem> InstallSystem(std::unique_ptr<DosSystem> system);

// Installs a DOS system for the life of a scope (tests), then restores.
class ScopedDosSystem {
 public:
  explicit ScopedDosSystem(DriveTable table);
  ~ScopedDosSystem();
  DosSystem& operator*() { return System(); }
  DosSystem* operator->() { return &System(); }

 private:
  std::unique_ptr<DosSystem> previous_;
};

// $XDG_CONFIG_HOME/holmvale (or ~/.config/holmvale): the platform's
// configuration directory (drive table, registration database, settings
// when the program's directory is not writable).
std::string PlatformConfigDir();

// Shorthands for the process's services.
inline int FindFirst(const std::string& p, int a, TSearchRec& r) { return System().FindFirst(p, a, r); }
inline int FindNext(TSearchRec& r) { return System().FindNext(r); }
inline void FindClose(TSearchRec& r) { System().FindClose(r); }
inline void ChDir(const std::string& p) { System().ChDir(p); }
inline std::string GetDir(int d = 0) { return System().GetDir(d); }
inline std::string ExpandFileName(const std::string& p) { return System().ExpandFileName(p); }

}  // namespace dos

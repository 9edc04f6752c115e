#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/dos/file_system.h"

namespace dos {

// A drive that is a directory tree of the host (its root maps to hostRoot).
// Entry names are DOS names of host names (DosNameOfHost): a host name is
// always exactly one component of a drive path.
// Attributes follow the host: read-only is the lack of owner write
// permission, hidden a leading "." or the stored hidden bit, system anything
// that is not a regular file or directory or the stored system bit, archive
// the stored archive bit (regular files without stored bits count as
// archived). Bits the permissions cannot hold live in the extended attribute
// user.DOSATTRIB where the file system allows it.
// DOS rules the host would not enforce by itself (a read-only file cannot be
// deleted or opened for writing, a rename never replaces its target) are
// enforced here, so the drive behaves the same for every user, root included.
class HostFileSystem final : public FileSystem {
 public:
  explicit HostFileSystem(std::string hostRoot);

  NameRules Rules() const override { return kHostNameRules; }
  bool Ready() override;
  std::vector<DirEntry> List(const RelPath& dir) override;
  WalkListing ListForWalk(const RelPath& dir) override;
  bool ConcurrentReads() const override { return true; }
  std::optional<DirEntry> Lookup(const RelPath& path) override;
  void SetAttr(const RelPath& path, std::uint8_t attr) override;
  std::unique_ptr<FileStream> Open(const RelPath& path, OpenMode mode) override;
  std::shared_ptr<DirectoryFiles> FilesOf(const RelPath& dir) override;
  void Remove(const RelPath& path) override;
  void Rename(const RelPath& from, const RelPath& to) override;
  // One rename(2): another program sees the old entry or the new one, never neither.
  void Replace(const RelPath& from, const RelPath& to) override;
  void MakeDir(const RelPath& path) override;
  void RemoveDir(const RelPath& path) override;
  SpaceInfo Space() override;
  // The host's own limits show as a failed write (EFBIG), not here.
  std::int64_t MaxFileBytes(const RelPath&) override { return 0; }
  SpaceInfo SpaceAt(const RelPath& dir) override;
  std::optional<EntryId> Identity(const RelPath& path) override;
  std::vector<EntryId> RealAncestors(const RelPath& path) override;
  bool HoldsLinks() const override { return true; }
  std::optional<std::string> ReadLink(const RelPath& path) override;
  void MakeLink(const RelPath& path, const std::string& target) override;
  void MarkExecutable(const RelPath& path) override;
  std::uint8_t MediaByte() override { return 0xF8; }  // the fixed-disk media descriptor
  std::optional<std::string> HostPath(const RelPath& path) const override;

  const std::string& Root() const { return root_; }

 private:
  // The host path of a drive path; raises dePathNotFound for a component
  // no host name can be.
  std::string Join(const RelPath& path) const;
  std::string root_;  // no trailing slash, except for "/" itself
};

// HostFileSystem::Open of the file at a host path: the one way host files
// are opened as streams, with the same rules (no device, fifo or socket is
// opened; CreateNew never replaces anything).
std::unique_ptr<FileStream> OpenHostFile(const std::string& hostPath, OpenMode mode);
// OpenHostFile for reading, for a file whose directory listing has just
// been read: listedAsFile, the listing showed a regular file there, not a
// link. Its kind is then not asked before the open, and a link that took
// its place meanwhile is followed only after the kind of its target is
// (the status taken after the open still refuses anything but a regular
// file).
std::unique_ptr<FileStream> OpenHostFileToRead(const std::string& hostPath, bool listedAsFile);

// The DOS attributes of a host file (see HostFileSystem); fills entry from
// the path's status. Returns false when the path does not exist.
bool HostEntry(const std::string& hostPath, const std::string& name, DirEntry& entry, int dirFd = -1);

// Gives the calling thread a file descriptor table of its own, holding only
// standard input, output and error. A thread that opens and closes many
// files then does not contend with the other threads for the process's
// table: while it is shared the kernel locks it for every open and close
// and counts references on every call. Afterwards the thread may use only
// descriptors it opens itself (streams it opens, reads and closes), and
// none of them in another thread. For worker threads that read many files.
void UseOwnDescriptorTable();

// The processors this process may run on: how many threads the drives'
// listings and copies spread over.
std::size_t HostProcessors();

// Whether a host path is a regular file with execute permission (links
// followed): what makes a file on a host drive a program file besides its
// extension (see IsProgramEntry).
bool IsExecutableHostFile(const std::string& hostPath);

}  // namespace dos

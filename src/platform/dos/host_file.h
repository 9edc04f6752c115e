#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/scratch_replacement.h"

namespace dos {

// The program's own files on the host (its settings, its class store, disk
// image files): the one place above the drives that opens, reads and
// writes host paths. Errors come back as errno values, so each caller
// words or raises them its own way.

enum class HostFileKind { Missing, Regular, Directory, Other };

// What a host path names, links followed. `error` is the errno of a path
// that could not be looked at (kind Missing then).
struct HostFileInfo {
  HostFileKind kind = HostFileKind::Missing;
  std::uint64_t size = 0;
  bool ownerWritable = false;
  int error = 0;
};
HostFileInfo QueryHostFile(const std::string& path);

// Whether this process may create files in a host directory.
bool HostDirectoryWritable(const std::string& dir);

// Makes a new file of `size` zero bytes. Nothing already under the name is
// replaced or followed, a dangling link included: EEXIST then. Returns 0 or
// the errno; a file that could not be given its size is removed again.
int CreateNewHostFile(const std::string& path, std::uint64_t size);

// The whole of a regular host file, read without waiting on a fifo in its
// place (see HostFile::OpenRegular). Returns 0 or the errno.
int ReadWholeHostFile(const std::string& path, std::string& text);

// One open host file, read or written in whole pieces.
class HostFile {
 public:
  // ReadExactly's result when the file ends before the piece does.
  static constexpr int kEndOfFile = -1;

  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() { Close(); }

  // Opens a regular file for reading. The open does not wait, so a fifo in
  // the file's place cannot block the caller; anything but a regular file
  // is refused with EACCES. Returns 0 or the errno.
  int OpenRegular(const std::string& path);
  // Reads exactly n bytes: 0, kEndOfFile or the errno. After a failure the
  // position is where it was, so a partial piece is not consumed.
  int ReadExactly(void* data, std::size_t n);
  // Writes exactly n bytes: 0 or the errno (ENOSPC when the host took
  // nothing); after a failure the position is where it was.
  int WriteExactly(const void* data, std::size_t n);
  bool IsOpen() const { return fd_ >= 0; }
  // Closes the file; the errno of a failed close, or 0.
  int Close();

 private:
  friend int ReadWholeHostFile(const std::string& path, std::string& text);
  int fd_ = -1;
};

// A file that takes the place of `target` only once completely written, so
// a failed or interrupted write never destroys the old one: written under
// a scratch name of its own beside the target (host::ScratchReplacement, so
// no file already there is touched), which Commit flushes to the disk and
// renames over the target. Abandoned (or destroyed before Commit), the new
// file is removed.
class HostReplacement {
 public:
  HostReplacement() = default;
  HostReplacement(const HostReplacement&) = delete;
  HostReplacement& operator=(const HostReplacement&) = delete;
  ~HostReplacement() { Abandon(); }

  // Starts the new file; `mode` is the permission of a file created.
  // Returns 0 or the errno.
  int Begin(const std::string& target, unsigned mode = 0666);
  int Write(const void* data, std::size_t n) { return file_.Write(data, n); }
  // Puts the new file in the target's place: 0 or the errno (the new file
  // is gone either way).
  int Commit() { return file_.Commit(); }
  void Abandon() { file_.Abandon(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  host::ScratchReplacement file_;
};

// Replaces a host file's contents with `text` through a HostReplacement.
int ReplaceHostFile(const std::string& target, std::string_view text, unsigned mode = 0666);

}  // namespace dos

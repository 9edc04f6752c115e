#pragma once
// Writing a host file as a whole, so that a failed or interrupted write
// never destroys what was there. Host-file work only (no drive, no file
// system format): the FAT tools and the DOS layer both write through it.
#include <cstddef>
#include <string>

namespace host {

// A new file's bytes for `target`. When the target exists they are written
// to a scratch file beside it, "<target>.incomplete-XXXXXX", created
// exclusively under a name no other file has (nothing already there is
// ever deleted or followed), and renamed over the target only by Commit.
// When the target does not exist it is created exclusively and written in
// place. Abandoned, or destroyed before Commit, the file made is removed:
// the old target stays as it was, and no scratch file is left. Errors are
// errno values.
class ScratchReplacement {
 public:
  ScratchReplacement() = default;
  ScratchReplacement(const ScratchReplacement&) = delete;
  ScratchReplacement& operator=(const ScratchReplacement&) = delete;
  ~ScratchReplacement() { Abandon(); }

  // Starts the new file; `mode` (less the umask) is its permission.
  // Returns 0 or the errno (nothing is left behind then).
  int Begin(const std::string& target, unsigned mode = 0666);
  // Appends exactly n bytes: 0 or the errno (ENOSPC when the host took
  // nothing).
  int Write(const void* data, std::size_t n);
  // Flushes the new file to the disk and puts it in the target's place:
  // 0 or the errno (the new file is gone then, the old target kept).
  int Commit();
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  // The name the bytes go to until Commit (the target itself for a new file).
  const std::string& WrittenPath() const { return written_; }

 private:
  int fd_ = -1;
  std::string target_, written_;
};

}  // namespace host

#include "platform/dos/file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_error.h"

namespace dos {

WalkListing FileSystem::ListForWalk(const RelPath& dir) {
  WalkListing listing;
  for (DirEntry& e : List(dir)) {
    if (e.attr & faVolumeID) continue;  // a label names the disk, not an entry of the tree
    WalkEntry w;
    w.name = std::move(e.name);
    w.kind = (e.attr & faDirectory) ? EntryKind::Directory : EntryKind::File;
    w.symlink = e.symlink;
    listing.entries.push_back(std::move(w));
  }
  return listing;
}

namespace {

// Opens each file by its whole path through the file system.
class PathDirectoryFiles final : public DirectoryFiles {
 public:
  PathDirectoryFiles(FileSystem& fs, RelPath dir) : fs_(fs), dir_(std::move(dir)) {}
  std::unique_ptr<FileStream> OpenForRead(const std::string& name, bool) override {
    RelPath path = dir_;
    path.push_back(name);
    return fs_.Open(path, OpenMode::Read);
  }

 private:
  FileSystem& fs_;
  const RelPath dir_;
};

}  // namespace

std::shared_ptr<DirectoryFiles> FileSystem::FilesOf(const RelPath& dir) {
  return std::make_shared<PathDirectoryFiles>(*this, dir);
}

std::size_t FileStream::CopyFrom(FileStream& source, std::size_t n) {
  // One buffer per thread, kept: a copy calls this once per chunk. It
  // starts on a page boundary: the kernel's copy of a read into a buffer
  // that sits just above the page cache's place within a page runs
  // several times slower.
  constexpr std::size_t kBlock = std::size_t(1) << 20;
  struct AlignedFree {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(4096)); }
  };
  thread_local const std::unique_ptr<char[], AlignedFree> buffer(
      static_cast<char*>(::operator new[](kBlock, std::align_val_t(4096))));
  std::size_t copied = 0;
  while (copied < n) {
    const std::size_t want = std::min(kBlock, n - copied);
    const std::size_t got = source.Read(buffer.get(), want);
    if (got > 0) Write(buffer.get(), got);
    copied += got;
    if (got < want) break;
  }
  return copied;
}

std::int64_t CopyStream(FileStream& In, FileStream& Out, std::int64_t Size,
                        const std::function<bool()>& BetweenChunks) {
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t kFirstChunk = std::size_t(1) << 20, kLargestChunk = std::size_t(64) << 20;
  constexpr auto kFast = std::chrono::microseconds(2500);
  constexpr auto kSlow = std::chrono::milliseconds(40);
  std::int64_t copied = 0;
  std::size_t chunk = kFirstChunk;
  for (;;) {
    // Asking for no more than is left ends a file that has not grown in
    // one call, where a full chunk would need a second to find the end.
    const std::int64_t left = Size - copied;
    const std::size_t want = left > 0 && left < std::int64_t(chunk) ? std::size_t(left) : chunk;
    const Clock::time_point began = Clock::now();
    const std::size_t n = Out.CopyFrom(In, want);
    const Clock::duration took = Clock::now() - began;
    copied += std::int64_t(n);
    if (!BetweenChunks()) break;
    if (n < want || (want < chunk && copied >= Size)) break;
    if (took < kFast && chunk < kLargestChunk)
      chunk *= 2;
    else if (took > kSlow && chunk > kFirstChunk)
      chunk /= 2;
  }
  return copied;
}

std::unique_ptr<FileStream> CreateScratchFile(const StreamMaker& CreateNew, std::size_t First, std::string& Name) {
  for (std::size_t i = 0; i < 100000; ++i) {
    char scratch[16];
    std::snprintf(scratch, sizeof scratch, "~HV%05zu.TMP", (First + i) % 100000);
    try {
      std::unique_ptr<FileStream> made = CreateNew(scratch);
      Name = scratch;
      return made;
    } catch (const EInOutError& e) {
      if (e.ErrorCode != deFileExists) throw;
    }
  }
  RaiseInOutError(deAccessDenied);
}

void FileSystem::MakeLink(const RelPath&, const std::string&) { RaiseInOutError(deAccessDenied); }

// Only FAT volumes carry a volume-label entry; elsewhere the FCB create fails
// as it does on a drive that cannot hold one.
void FileSystem::CreateVolumeLabel(const std::string&) { RaiseInOutError(deAccessDenied); }

void FileSystem::SetTime(const RelPath&, std::int64_t) { RaiseInOutError(deAccessDenied); }

void FileSystem::Replace(const RelPath& from, const RelPath& to) {
  const std::optional<EntryId> same = Identity(from);
  const std::optional<DirEntry> old = Lookup(to);
  // Another name of the same entry (a change of case) is no entry to replace.
  if (old && !(same && same == Identity(to))) {
    if (old->attr & faDirectory)
      RemoveDir(to);
    else
      Remove(to);
  }
  Rename(from, to);
}

}  // namespace dos

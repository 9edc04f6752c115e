#include "platform/dos/file_system.h"

#include <algorithm>
#include <memory>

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

std::size_t FileStream::CopyFrom(FileStream& source, std::size_t n) {
  // One buffer per thread, kept: a copy calls this once per chunk.
  constexpr std::size_t kBlock = std::size_t(1) << 20;
  thread_local const std::unique_ptr<char[]> buffer(new char[kBlock]);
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

void FileSystem::MakeLink(const RelPath&, const std::string&) { RaiseInOutError(deAccessDenied); }

// Only FAT volumes carry a volume-label entry; elsewhere the FCB create fails
// as it does on a drive that cannot hold one.
void FileSystem::CreateVolumeLabel(const std::string&) { RaiseInOutError(deAccessDenied); }

}  // namespace dos

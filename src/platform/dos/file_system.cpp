#include "platform/dos/file_system.h"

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

// Only FAT volumes carry a volume-label entry; elsewhere the FCB create fails
// as it does on a drive that cannot hold one.
void FileSystem::CreateVolumeLabel(const std::string&) { RaiseInOutError(deAccessDenied); }

}  // namespace dos

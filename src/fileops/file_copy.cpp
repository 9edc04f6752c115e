#include "fileops/file_copy.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "fileops/copy_loop.h"
#include "fileops/file_helpers.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/host_copy_queue.h"
#include "fileops/transfer_host.h"
#include "platform/vcl/long_operation.h"

namespace {

std::int64_t transferredEntries = 0;
int stopsHeld = 0;

// While a file is overwritten in place no stop is taken: the file is finished.
struct HoldStops {
  HoldStops() { ++stopsHeld; }
  ~HoldStops() { --stopsHeld; }
  HoldStops(const HoldStops&) = delete;
  HoldStops& operator=(const HoldStops&) = delete;
};

using dos::JoinName;
using dos::NameOfPath;
using dos::ParentOfPath;

// A warning with OK, shown with the default cursor; the cursor the
// operation had comes back afterwards.
void Warn(const std::string& text) { TransferHost().Message(text, vcl::mtWarning, vcl::mbOK); }

bool IsLink(const std::string& path) {
  const std::optional<dos::DirEntry> e = dos::System().Find(path);
  return e && e->symlink;
}

// Recreates the link Source at Dest (replacing an entry there). False, with
// a warning, when either drive cannot hold links (a floppy).
bool CopyLink(const std::string& Source, const std::string& Dest) {
  dos::DosSystem& sys = dos::System();
  if (!sys.HoldsLinks(Source) || !sys.HoldsLinks(Dest)) {
    Warn("Cannot copy the link " + Source + " to " + Dest + ": that drive holds no links.");
    return false;
  }
  std::optional<std::string> target;
  try {
    target = sys.ReadLink(Source);
  } catch (const dos::EInOutError&) {
  }
  if (!target) throw EFOpenError("Cannot open file " + Source);
  if (sys.Find(Dest)) {
    try {
      sys.DeleteFile(Dest);
    } catch (const dos::EInOutError&) {
      throw EFCreateError("Cannot create file " + Dest);
    }
  }
  try {
    sys.MakeLink(Dest, *target);
  } catch (const dos::EInOutError&) {
    throw EFCreateError("Cannot create file " + Dest);
  }
  return true;
}

// The destination of a file copy, resolved once: its full DOS path, the
// handle every question about it and every change to it goes through, and
// the entry there now (nothing when the name is free).
struct CopyTarget {
  std::string path;
  dos::ResolvedPath end;
  std::optional<dos::DirEntry> there;
};

// Creates the file the copy in progress is written to, under a free name in
// the directory of the destination To: 8.3, so every drive can hold it. The
// name is taken by creating the file, never after a test, so no entry is
// ever replaced. scratch receives its handle.
std::unique_ptr<dos::FileStream> CreateScratch(const dos::ResolvedPath& To, dos::ResolvedPath& scratch) {
  const dos::ResolvedPath dir = To.Parent();
  std::string name;
  auto out = dos::CreateScratchFile([&](const std::string& n) { return dir.Child(n).Open(dos::OpenMode::CreateNew); },
                                    0, name);
  scratch = dir.Child(name);
  return out;
}

// Whether a file of size bytes fits where one of oldSize bytes is now, on
// a file system with the given space, counted in its allocation units;
// roomForBoth tells whether it fits beside the old one as well.
bool FitsInPlaceOf(const dos::SpaceInfo& space, std::int64_t oldSize, std::int64_t size, bool& roomForBoth) {
  const std::int64_t unit = std::max<std::int64_t>(1, std::int64_t(space.sectorsPerCluster) * space.bytesPerSector);
  const auto units = [&](std::int64_t bytes) { return (std::max<std::int64_t>(bytes, 0) + unit - 1) / unit; };
  const std::int64_t freeUnits = space.freeBytes / unit;
  roomForBoth = units(size) <= freeUnits;
  return units(size) <= freeUnits + units(oldSize);
}

// A file larger than the destination's file system holds (FAT: 4 GB less
// one byte) is refused before anything is made there, rather than failing
// once the copy reaches the limit.
void RefuseTooLarge(const std::string& FileName, const std::string& dest, const dos::SpaceInfo& space,
                    std::int64_t size) {
  if (space.maxFileBytes <= 0 || size <= space.maxFileBytes) return;
  throw EFCreateError("Cannot copy " + dos::ShownName(FileName) + " to " + dos::ShownName(dest) + ": it is " +
                      InsertThousands(std::to_string(size)) + " bytes, and that drive holds files of at most " +
                      InsertThousands(std::to_string(space.maxFileBytes)) + " bytes");
}

// One entry of a directory a tree operation walks.
struct TreeEntry {
  std::string name;
  bool directory = false;  // a real subdirectory, not a link to one
  bool symlink = false;
  bool regular = false;    // a regular file, not a link to one
};

// Every entry of the directory Dir except "." and "..", in the file
// system's order, with the kinds the listing itself gives (no status query
// per entry). A directory that cannot be read raises its DOS error: a tree
// operation never takes an unreadable directory for an empty one.
std::vector<TreeEntry> ListTreeDirectory(const std::string& Dir) {
  dos::WalkListing listing;
  try {
    const dos::ResolvedPath dir = dos::System().Resolve(Dir);
    listing = dir.drive->Fs().ListForWalk(dir.path);
  } catch (const dos::EInOutError& e) {
    throw dos::EInOutError(e.ErrorCode, "Cannot read directory " + Dir + ": " + dos::InOutErrorMessage(e.ErrorCode));
  }
  std::vector<TreeEntry> entries;
  entries.reserve(listing.entries.size());
  for (dos::WalkEntry& e : listing.entries)
    entries.push_back({std::move(e.name), e.kind == dos::EntryKind::Directory && !e.symlink, e.symlink,
                       e.kind == dos::EntryKind::File && !e.symlink});
  return entries;
}

// A depth-first walk of the tree at Root with an explicit stack, so that
// no depth of tree can exhaust the program's own stack. enter(dir, to) is
// called for each directory before its entries (false: skip it),
// file(path, entry, to) for every other entry, leave(dir) after a
// directory's entries. "to" is the counterpart at the destination of a
// copy or move (empty when there is none).
template <class Enter, class File, class Leave>
void WalkTree(const std::string& Root, const std::string& RootTo, Enter&& enter, File&& file, Leave&& leave) {
  struct Level {
    std::string dir, to;
    std::vector<TreeEntry> entries;
    std::size_t next = 0;
    std::optional<dos::EntryId> id;
  };
  std::vector<Level> stack;
  const auto push = [&](const std::string& dir, const std::string& to) {
    // A directory that is one of its own ancestors is a damaged disk (a
    // FAT directory pointing back up): walked, it would never end.
    std::optional<dos::EntryId> id = dos::System().Identity(dir);
    for (const Level& up : stack)
      if (id && up.id == id)
        throw dos::EInOutError(dos::deGeneralFailure,
                               "Directory " + dir + " is the same as " + up.dir + ": the disk is damaged");
    if (!enter(dir, to)) return;
    stack.push_back({dir, to, ListTreeDirectory(dir), 0, std::move(id)});
  };
  push(Root, RootTo);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      const std::string dir = level.dir;
      stack.pop_back();
      leave(dir);
      continue;
    }
    const TreeEntry entry = level.entries[level.next++];
    const std::string path = JoinName(level.dir, entry.name);
    const std::string to = level.to.empty() ? std::string() : JoinName(level.to, entry.name);
    if (entry.directory)
      push(path, to);  // may move the stack: level is not used after this
    else
      file(path, entry, to);
  }
}

// The tree operations leave the process's current directory at the
// parent of the tree, out of the way of the directories they remove.
void LeaveCurrentDirectoryAtParent(const std::string& Tree) {
  try {
    dos::ChDir(dos::WithoutBackslash(ParentOfPath(dos::WithoutBackslash(dos::ExpandFileName(Tree)))));
  } catch (const dos::EInOutError&) {
  }
}

void CheckNotIntoItself(const std::string& Source, const std::string& Dest) {
  if (SameEntry(Source, Dest) || InsideTree(Dest, Source))
    throw dos::EInOutError(dos::deAccessDenied, "Cannot copy directory " + Source + " into itself");
}

// "Cannot create ..." with the drive's own account of why when it gives
// one (a full FAT root directory, a damaged disk) rather than a bare code.
std::string CannotCreate(const std::string& what, const dos::EInOutError& e) {
  const std::string text = "Cannot create " + what;
  return e.what() == dos::InOutErrorMessage(e.ErrorCode) ? text : text + ". " + e.what();
}

// Makes a tree's destination directory; one that cannot be made is
// warned about and its tree skipped, and the transfer goes on.
bool MakeTreeDirectory(const std::string& Dest) {
  try {
    dos::System().MkDir(Dest);
    return true;
  } catch (const dos::EInOutError& e) {
    Warn(CannotCreate("directory", e));
    return false;
  }
}

// A tree's destination directory is new, so an entry already at an
// entry's destination is another entry of the tree that the destination
// drive takes for the same name (names differing only in case on a floppy):
// it is never replaced unasked.
EFCreateError Collision(const std::string& From, const std::string& To) {
  return EFCreateError("Cannot create file " + dos::ShownName(To) +
                       ": the destination already holds an entry of that name (" + dos::ShownName(From) +
                       " not transferred)");
}

void RefuseCollision(const std::string& From, const std::string& To) {
  if (dos::System().Find(To)) throw Collision(From, To);
}

// Whether one of the directories on Path's way up is Tree, by what the
// drive resolves each to (an 8.3 alias and its long name are one), or by
// the text of the two paths.
bool UnderTree(const std::string& Path, const std::string& Tree) {
  dos::DosSystem& sys = dos::System();
  std::string p, tree;
  try {
    p = dos::WithoutBackslash(dos::ExpandFileName(Path));
    tree = dos::WithBackslash(dos::ExpandFileName(Tree));
  } catch (const dos::EInOutError&) {
    return false;
  }
  if (p.size() > tree.size() && p.compare(0, tree.size(), tree) == 0) return true;
  const std::optional<dos::EntryId> id = sys.Identity(Tree);
  if (!id) return false;
  for (std::string up = dos::WithoutBackslash(ParentOfPath(p)); up != p && !up.empty();
       p = up, up = dos::WithoutBackslash(ParentOfPath(p)))
    if (sys.Identity(up) == id) return true;
  return false;
}

bool EnterEvery(const std::string&, const std::string&) { return true; }
void LeaveAsItIs(const std::string&) {}

}  // namespace

void StopPoint() {
  if (stopsHeld == 0 && (vcl::LongOperation::StopRequested() || TStopOnSignals::StopPending()))
    throw ETransferStopped();
}

std::int64_t TransferredEntries() { return transferredEntries; }

void CountTransferredEntry() { ++transferredEntries; }

namespace {

// TransferDestination, resolved: the path, its handle and the entry there
// now. The name of a directory's new entry is joined to its handle, not
// resolved again.
CopyTarget Destination(const std::string& FileName, const std::string& DestName) {
  std::string d = DestName;
  if (d.size() == 2 && d[1] == ':') d += '\\';
  CopyTarget t;
  t.end = dos::System().Resolve(d);
  t.path = t.end.FullPath();
  if (!d.empty() && (d.back() == '\\' || d.back() == '/') && !t.end.IsRoot()) t.path += '\\';
  t.there = t.end.Find();
  if (t.there && (t.there->attr & dos::faDirectory)) {
    const std::string name = NameOfPath(FileName);
    t.path = JoinName(t.path, name);
    t.end = t.end.Child(name);
    t.there = t.end.Find();
  }
  return t;
}

}  // namespace

std::string TransferDestination(const std::string& FileName, const std::string& DestName) {
  return Destination(FileName, DestName).path;
}

bool SameEntry(const std::string& A, const std::string& B) {
  dos::DosSystem& sys = dos::System();
  const std::optional<dos::EntryId> a = sys.Identity(A), b = sys.Identity(B);
  if (a && b) return *a == *b;
  try {
    return dos::ExpandFileName(A) == dos::ExpandFileName(B);  // a drive that tells no identities
  } catch (const dos::EInOutError&) {
    return false;
  }
}

bool InsideTree(const std::string& Path, const std::string& Tree) {
  // On host drives: where the path really lies, every link resolved.
  if (dos::System().LiesInside(Path, Tree)) return true;
  return UnderTree(Path, Tree);
}

namespace {

// Whether two resolved ends are one entry: by what the drive resolves each
// to, else (a drive that tells no identities) by their full paths.
bool SameEnd(const dos::ResolvedPath& a, const dos::ResolvedPath& b) {
  const std::optional<dos::EntryId> x = a.Identity(), y = b.Identity();
  if (x && y) return *x == *y;
  return a.drive == b.drive && a.FullPath() == b.FullPath();
}

// The source of a copy, resolved once; a path no drive holds cannot be opened.
dos::ResolvedPath ResolveSource(const std::string& FileName) {
  try {
    return dos::System().Resolve(FileName);
  } catch (const dos::EInOutError&) {
    throw EFOpenError("Cannot open file " + FileName);
  }
}

// The free destination name To of a tree copy, resolved once.
CopyTarget ResolveNewTarget(const std::string& To) {
  try {
    return {To, dos::System().Resolve(To), std::nullopt};
  } catch (const dos::EInOutError& e) {
    throw EFCreateError(CannotCreate("file " + dos::ShownName(To), e));
  }
}

// CopyFile of FileName (resolved: from) to the target, whose entry there is
// what is there now. Each end is resolved once; everything the copy asks
// and does goes through the two handles.
void CopyFileAs(const std::string& FileName, const dos::ResolvedPath& from, const CopyTarget& target) {
  const std::string& dest = target.path;
  const dos::ResolvedPath& to = target.end;
  const auto refuseSpecial = [&] {
    const std::optional<dos::DirEntry> source = from.Find();
    if (source && source->special)
      throw EFOpenError("Cannot open file " + FileName + ": a device, fifo or socket is not copied");
  };
  // A new name (the common case of a tree copy) needs no further question
  // about the destination.
  const std::optional<dos::DirEntry>& existing = target.there;
  const bool exists = existing && !existing->name.empty();  // a drive's root is never replaced
  if (exists) {
    refuseSpecial();
    if (SameEnd(from, to)) throw EFCreateError("Cannot create file " + dest + ": it is the file copied");
  }

  std::unique_ptr<dos::FileStream> in;
  try {
    in = from.Open(dos::OpenMode::Read);
  } catch (const dos::EInOutError&) {
    refuseSpecial();  // the drive refuses to open those; say why
    throw EFOpenError("Cannot open file " + FileName);
  }
  const std::int64_t size = in->Size();
  if (exists && (existing->attr & (dos::faReadOnly | dos::faDirectory)))
    throw EFCreateError("Cannot create file " + dest);
  // What the destination's file system holds decides before anything is
  // made there: a file too large for it is refused; an existing file is
  // replaced only once the new copy is whole, unless the drive cannot hold
  // both; then only when the new one fits in the old one's place.
  // A new file asks only for the limit, which costs no count of free space.
  dos::SpaceInfo space;
  try {
    if (exists)
      space = to.SpaceOfParent();
    else
      space.maxFileBytes = to.MaxFileBytesOfParent();
  } catch (const dos::EInOutError& e) {
    if (exists) throw EFCreateError(CannotCreate("file " + dos::ShownName(dest), e));
  }
  RefuseTooLarge(FileName, dest, space, size);
  bool roomForBoth = true;
  if (exists && !FitsInPlaceOf(space, existing->size, size, roomForBoth))
    throw dos::EInOutError(dos::deDiskFull,
                           "Disk full: " + FileName + " does not fit in place of " + dest + ", which is kept");
  // A new file is made at its name by an exclusive create, which never
  // replaces anything; a failed or stopped copy removes it again. Only a
  // replace writes under a scratch name first, so that the old file stays
  // whole until the new one is.
  const bool scratch = exists && roomForBoth;
  dos::ResolvedPath written = to;

  std::unique_ptr<dos::FileStream> out;
  try {
    out = !exists ? to.Open(dos::OpenMode::CreateNew)
                  : scratch ? CreateScratch(to, written) : to.Open(dos::OpenMode::Create);
  } catch (const dos::EInOutError& e) {
    // A name found taken now was taken by an entry the drive holds for the
    // same name (names differing only in case on a floppy), which stays as
    // it is.
    if (!exists && e.ErrorCode == dos::deFileExists) throw Collision(FileName, dest);
    throw EFCreateError(CannotCreate("file " + dos::ShownName(dest), e));
  }
  const auto discard = [&] {
    out.reset();
    try {
      written.Delete();
    } catch (const dos::EInOutError&) {
    }
  };
  std::optional<HoldStops> inPlace;
  if (exists && !scratch) inPlace.emplace();
  try {
    const std::int64_t copied = CopyChunks(*in, *out, size);
    out->Close();
    // A read that ended early is a failed copy, not a shorter file.
    if (copied < size) throw dos::EInOutError(dos::deReadFault, "Cannot copy all of " + FileName + " to " + dest);
  } catch (...) {
    discard();
    throw;
  }
  in.reset();
  if (!scratch) return;
  // The whole copy takes the old file's place in one step: the old file
  // stays until the new one is there.
  try {
    written.ReplaceOnto(to);
  } catch (const dos::EInOutError& e) {
    discard();
    throw EFCreateError(CannotCreate("file " + dos::ShownName(dest), e));
  }
}

// The file copies of one tree copy. Files between host drives are handed
// to a HostCopyQueue and copied side by side while the walk goes on; the
// rest are copied here and now. Whatever the queue fails to copy is copied
// again here, in the walk's order, once nothing else is under way, and so
// is the rest of the tree: the ordinary copy then succeeds or raises the
// error that names the file and the reason.
class TreeFileCopies {
 public:
  TreeFileCopies() {
    if (dos::HostCopyQueue::Worthwhile()) queue_.emplace();
  }
  // Ended by an error or a stop: the copies under way finish or leave
  // nothing, the ones not started are not made; those made are counted.
  ~TreeFileCopies() {
    if (!queue_) return;
    queue_->Stop();
    for (const dos::HostCopyQueue::Outcome& o : queue_->TakeOutcomes())
      if (o.copied) Copied(o.tag);
  }
  TreeFileCopies(const TreeFileCopies&) = delete;
  TreeFileCopies& operator=(const TreeFileCopies&) = delete;

  // Copies the file From to the free name To; listedAsFile: the source's
  // listing showed a regular file, not a link.
  void Copy(const std::string& From, const std::string& To, bool listedAsFile) {
    const dos::ResolvedPath from = ResolveSource(From);
    const CopyTarget to = ResolveNewTarget(To);
    if (queue_) {
      std::optional<std::string> hostFrom = from.Fs().HostPath(from.path),
                                 hostTo = hostFrom ? to.end.Fs().HostPath(to.end.path) : std::nullopt;
      if (hostFrom && hostTo) {
        const std::size_t tag = next_++;
        jobs_.emplace(tag, std::make_pair(From, To));
        queue_->Add(std::move(*hostFrom), std::move(*hostTo), tag, listedAsFile);
        Collect(kAhead);
        return;
      }
    }
    CopyFileAs(From, from, to);
    CountTransferredEntry();
  }

  // The walk has left a directory: it counts as copied once every file
  // handed on before is.
  void LeaveDirectory() {
    if (jobs_.empty())
      CountTransferredEntry();
    else
      leftDirectories_.push_back(next_);
  }

  // Waits for every copy handed on.
  void Finish() {
    if (queue_) Collect(0);
  }

 private:
  // How many copies may wait or be under way while the walk goes on: files
  // of several directories, so that the queue's workers, one in each
  // directory, all have work.
  static constexpr std::size_t kAhead = 1024;

  // Takes the outcomes in, with window messages handled and a stop taken
  // meanwhile. While more than most are pending it waits, until half of
  // most are left: the walk then wakes once for many copies.
  void Collect(std::size_t most) {
    std::vector<std::size_t> failed;
    for (;;) {
      LetMessagesThrough();
      StopPoint();
      for (const dos::HostCopyQueue::Outcome& o : queue_->TakeOutcomes()) {
        if (o.copied)
          Copied(o.tag);
        else
          failed.push_back(o.tag);
      }
      if (!failed.empty()) most = 0;
      if (queue_->Pending() <= most) break;
      queue_->WaitForOutcomes(queue_->Pending() - most / 2, 10);
    }
    if (failed.empty()) return;
    queue_.reset();  // nothing is pending: the queue has no part in the rest
    std::sort(failed.begin(), failed.end());
    for (const std::size_t tag : failed) {
      const auto& [from, to] = jobs_.at(tag);
      CopyFileAs(from, ResolveSource(from), ResolveNewTarget(to));
      Copied(tag);
    }
  }

  void Copied(std::size_t tag) {
    jobs_.erase(tag);
    CountTransferredEntry();
    // Directories left before the oldest copy still owed are whole.
    const std::size_t owed = jobs_.empty() ? next_ : jobs_.begin()->first;
    while (!leftDirectories_.empty() && leftDirectories_.front() <= owed) {
      leftDirectories_.pop_front();
      CountTransferredEntry();
    }
  }

  std::optional<dos::HostCopyQueue> queue_;
  std::map<std::size_t, std::pair<std::string, std::string>> jobs_;  // handed on, not yet copied, by tag
  std::size_t next_ = 0;                                            // the next tag
  std::deque<std::size_t> leftDirectories_;  // directories left, each by the next tag when it was
};

}  // namespace

void CopyFile(const std::string& FileName, const std::string& DestName) {
  const CopyTarget target = Destination(FileName, DestName);
  CopyFileAs(FileName, ResolveSource(FileName), target);
}

void MoveFile(const std::string& FileName, const std::string& DestName) {
  dos::DosSystem& sys = dos::System();
  const std::string dest = TransferDestination(FileName, DestName);
  if (SameEntry(FileName, dest)) return;  // already there: nothing to move, nothing to delete
  try {
    sys.RenameFile(FileName, dest);
    return;
  } catch (const dos::EInOutError&) {
  }
  if (IsLink(FileName)) {
    if (CopyLink(FileName, dest)) sys.DeleteFile(FileName);
    return;
  }
  if (HasAttr(FileName, dos::faReadOnly)) throw EFCantMove("Cannot move file " + FileName);
  CopyFile(FileName, dest);
  if (GetFileSize(dest) >= GetFileSize(FileName)) {
    try {
      sys.DeleteFile(FileName);
    } catch (const dos::EInOutError&) {
    }
  } else {
    Warn("Unable to move entire file to " + dest + "\n" + FileName + " was not deleted.");
  }
}

void CopyTree(const std::string& Source, const std::string& Dest) {
  if (IsLink(Source)) {
    CopyLink(Source, Dest);
    return;
  }
  CheckNotIntoItself(Source, Dest);
  LeaveCurrentDirectoryAtParent(Source);
  TreeFileCopies files;
  WalkTree(
      Source, Dest, [](const std::string&, const std::string& to) { return MakeTreeDirectory(to); },
      [&](const std::string& from, const TreeEntry& e, const std::string& to) {
        if (e.symlink) {
          RefuseCollision(from, to);  // a link copy replaces what is there
          if (CopyLink(from, to)) CountTransferredEntry();
        } else {
          // The directory is new, so the name is free unless the drive
          // takes another entry of the tree for it; the exclusive create
          // finds that out without a query per file.
          files.Copy(from, to, e.regular);
        }
      },
      [&](const std::string&) { files.LeaveDirectory(); });
  files.Finish();
}

void MoveTree(const std::string& Source, const std::string& Dest) {
  if (IsLink(Source)) {
    MoveFile(Source, Dest);
    return;
  }
  CheckNotIntoItself(Source, Dest);
  LeaveCurrentDirectoryAtParent(Source);
  WalkTree(
      Source, Dest, [](const std::string&, const std::string& to) { return MakeTreeDirectory(to); },
      [](const std::string& from, const TreeEntry&, const std::string& to) {
        RefuseCollision(from, to);
        MoveFile(from, to);
        CountTransferredEntry();
      },
      [](const std::string& dir) {
        dos::System().RmDir(dir);
        CountTransferredEntry();
      });
}

void DeleteTree(const std::string& Path) {
  if (IsLink(Path)) {
    try {
      dos::System().DeleteFile(Path);
    } catch (const dos::EInOutError&) {
    }
    return;
  }
  LeaveCurrentDirectoryAtParent(Path);
  // A file that cannot be deleted stays, and the removal of its directory
  // then fails and reports it.
  WalkTree(
      Path, std::string(), EnterEvery,
      [](const std::string& file, const TreeEntry&, const std::string&) {
        try {
          dos::System().DeleteFile(file);
        } catch (const dos::EInOutError&) {
        }
      },
      [](const std::string& dir) { dos::System().RmDir(dir); });
}

std::int64_t TreeSize(const std::string& Path) {
  std::int64_t total = 0;
  WalkTree(
      dos::ExpandFileName(Path), std::string(), EnterEvery,
      [&](const std::string& file, const TreeEntry&, const std::string&) {
        if (const std::optional<dos::DirEntry> e = dos::System().Find(file)) total += e->size;
      },
      LeaveAsItIs);
  return total;
}

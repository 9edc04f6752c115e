#include "platform/fuse/drive_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_error.h"
#include "platform/fuse/drive_server.h"
#include "platform/fuse/errno_table.h"

namespace hvfuse {

namespace {

DriveServer& Server() { return *static_cast<DriveServer*>(fuse_get_context()->private_data); }
dos::FileSystem& Fs() { return Server().Fs(); }

// "/A/B" as the drive's path; FUSE paths are absolute and resolved.
dos::RelPath ToRelPath(const char* path) {
  dos::RelPath out;
  std::string part;
  for (const char* p = path;; ++p) {
    if (*p == '/' || *p == '\0') {
      if (!part.empty()) out.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  return out;
}

// Runs one request against the drive: 0 or what f returns, or the
// negative errno of the drive layer's error.
template <class F>
int Answer(F&& f) {
  try {
    return f();
  } catch (const dos::EInOutError& e) {
    return -ErrnoFromDosError(e.ErrorCode);
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (const std::exception&) {
    return -EIO;
  }
}

// A change the server may make: not on a read-only mount.
template <class F>
int Change(F&& f) {
  if (Server().ReadOnly()) return -EROFS;
  return Answer(std::forward<F>(f));
}

// A new entry's name: one the drive can hold.
bool Holdable(const dos::RelPath& path) { return !path.empty() && Fs().CanHoldName(path.back()); }

void FillStat(const dos::DirEntry& e, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  const bool dir = e.attr & dos::faDirectory;
  mode_t write = (e.attr & dos::faReadOnly) || Server().ReadOnly() ? 0 : 0200;
  if (e.symlink)
    st->st_mode = S_IFLNK | 0777;
  else
    st->st_mode = (dir ? S_IFDIR | 0500 : S_IFREG | 0400) | write;
  st->st_nlink = dir ? 2 : 1;
  st->st_uid = ::getuid();
  st->st_gid = ::getgid();
  st->st_size = e.size;
  st->st_blksize = 4096;
  st->st_blocks = (e.size + 511) / 512;
  st->st_mtim.tv_sec = std::time_t(e.mtimeNs / 1000000000);
  st->st_mtim.tv_nsec = long(e.mtimeNs % 1000000000);
  st->st_atim = st->st_ctim = st->st_mtim;
}

struct Handle {
  std::unique_ptr<dos::FileStream> stream;
};
Handle& HandleOf(fuse_file_info* fi) { return *reinterpret_cast<Handle*>(fi->fh); }

dos::OpenMode ModeOf(int flags) {
  switch (flags & O_ACCMODE) {
    case O_WRONLY: return dos::OpenMode::Write;
    case O_RDWR: return dos::OpenMode::ReadWrite;
    default: return dos::OpenMode::Read;
  }
}

int KeepStream(std::unique_ptr<dos::FileStream> stream, fuse_file_info* fi) {
  fi->fh = reinterpret_cast<std::uint64_t>(new Handle{std::move(stream)});
  return 0;
}

void* Init(fuse_conn_info* conn, fuse_config* cfg) {
  // Reads ahead as far as the kernel allows: a file is read in a few large
  // requests rather than many small ones.
  conn->max_readahead = UINT_MAX;
  cfg->use_ino = 0;
  cfg->hard_remove = 1;
  cfg->kernel_cache = 0;
  return fuse_get_context()->private_data;
}

// The root directory has no entry of its own to hold a time: the volume
// label's entry stands for it (written when the disk was formatted or
// labelled), else the image file's last change.
std::int64_t RootTimeNs() {
  for (const dos::DirEntry& e : Fs().List({}))
    if ((e.attr & dos::faVolumeID) && e.mtimeNs != 0) return e.mtimeNs;
  struct stat image;
  if (Server().ImagePath().empty() || ::stat(Server().ImagePath().c_str(), &image) != 0) return 0;
  return std::int64_t(image.st_mtim.tv_sec) * 1000000000 + image.st_mtim.tv_nsec;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  return Answer([&] {
    const dos::RelPath p = ToRelPath(path);
    std::optional<dos::DirEntry> e = Fs().Lookup(p);
    if (!e) return -ENOENT;
    if (p.empty() && e->mtimeNs == 0) e->mtimeNs = RootTimeNs();
    FillStat(*e, st);
    return 0;
  });
}

int ReadLink(const char* path, char* buf, size_t size) {
  return Answer([&] {
    const std::optional<std::string> text = Fs().ReadLink(ToRelPath(path));
    if (!text) return -EINVAL;
    std::snprintf(buf, size, "%s", text->c_str());
    return 0;
  });
}

// Entries go out with their place in the listing (".", "..", then the
// directory's own from 2 on), so a listing too long for one reply goes on
// where the last one ended, and with their attributes, so the kernel asks
// for no lookup of each entry it has listed.
int ReadDir(const char* path, void* out, fuse_fill_dir_t fill, off_t offset, fuse_file_info*, fuse_readdir_flags) {
  return Answer([&] {
    std::vector<dos::DirEntry> entries = Fs().List(ToRelPath(path));
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const dos::DirEntry& e) { return e.attr & dos::faVolumeID; }),  // the label is no file
                  entries.end());
    for (off_t place = offset; place < off_t(entries.size()) + 2; ++place) {
      struct stat st;
      const char* name = place == 0 ? "." : place == 1 ? ".." : entries[std::size_t(place - 2)].name.c_str();
      if (place >= 2) FillStat(entries[std::size_t(place - 2)], &st);
      if (fill(out, name, place >= 2 ? &st : nullptr, place + 1, place >= 2 ? FUSE_FILL_DIR_PLUS : fuse_fill_dir_flags(0)))
        break;
    }
    return 0;
  });
}

int Open(const char* path, fuse_file_info* fi) {
  const dos::OpenMode mode = ModeOf(fi->flags);
  if (mode != dos::OpenMode::Read && Server().ReadOnly()) return -EROFS;
  return Answer([&] {
    std::unique_ptr<dos::FileStream> stream = Fs().Open(ToRelPath(path), mode);
    if ((fi->flags & O_TRUNC) && mode != dos::OpenMode::Read) {
      stream->Seek(0);
      stream->Truncate();
    }
    return KeepStream(std::move(stream), fi);
  });
}

int Create(const char* path, mode_t, fuse_file_info* fi) {
  const dos::RelPath p = ToRelPath(path);
  if (!Holdable(p)) return -EINVAL;
  return Change([&] {
    try {
      return KeepStream(Fs().Open(p, dos::OpenMode::CreateNew), fi);
    } catch (const dos::EInOutError& e) {
      // Made meanwhile by another program: without O_EXCL, O_CREAT opens it.
      if (e.ErrorCode != dos::deFileExists || (fi->flags & O_EXCL)) throw;
      return Open(path, fi);
    }
  });
}

int Read(const char*, char* buf, size_t size, off_t off, fuse_file_info* fi) {
  return Answer([&] {
    dos::FileStream& s = *HandleOf(fi).stream;
    s.Seek(off);
    std::size_t done = 0;
    while (done < size) {
      const std::size_t n = s.Read(buf + done, size - done);
      if (n == 0) break;
      done += n;
    }
    return int(done);
  });
}

int Write(const char*, const char* buf, size_t size, off_t off, fuse_file_info* fi) {
  return Change([&] {
    dos::FileStream& s = *HandleOf(fi).stream;
    s.Seek(off);
    s.Write(buf, size);
    return int(size);
  });
}

int Release(const char*, fuse_file_info* fi) {
  std::unique_ptr<Handle> handle(&HandleOf(fi));
  return Answer([&] {
    handle->stream->Close();
    return 0;
  });
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  return Change([&] {
    std::unique_ptr<dos::FileStream> own;
    dos::FileStream* s = fi ? HandleOf(fi).stream.get() : nullptr;
    if (!s) {
      own = Fs().Open(ToRelPath(path), dos::OpenMode::Write);
      s = own.get();
    }
    s->Seek(size);
    s->Truncate();
    if (own) own->Close();
    return 0;
  });
}

int Unlink(const char* path) {
  return Change([&] {
    const dos::RelPath p = ToRelPath(path);
    const std::optional<dos::DirEntry> e = Fs().Lookup(p);
    if (!e) return -ENOENT;
    if (e->attr & dos::faDirectory) return -EISDIR;
    Fs().Remove(p);
    return 0;
  });
}

bool HasEntries(const dos::RelPath& dir) {
  for (const dos::DirEntry& e : Fs().List(dir))
    if (!(e.attr & dos::faVolumeID)) return true;
  return false;
}

int MakeDir(const char* path, mode_t) {
  const dos::RelPath p = ToRelPath(path);
  return Change([&] {
    if (Fs().Lookup(p)) return -EEXIST;
    if (!Holdable(p)) return -EINVAL;
    Fs().MakeDir(p);
    return 0;
  });
}

int RemoveDir(const char* path) {
  return Change([&] {
    const dos::RelPath p = ToRelPath(path);
    const std::optional<dos::DirEntry> e = Fs().Lookup(p);
    if (!e) return -ENOENT;
    if (!(e->attr & dos::faDirectory)) return -ENOTDIR;
    if (HasEntries(p)) return -ENOTEMPTY;
    Fs().RemoveDir(p);
    return 0;
  });
}

// rename(2)'s checks on an existing target, as errno; 0 when it may be replaced.
int ReplaceableTarget(const dos::DirEntry& moved, const dos::DirEntry& old, const dos::RelPath& to) {
  const bool movedDir = moved.attr & dos::faDirectory, oldDir = old.attr & dos::faDirectory;
  if (movedDir && !oldDir) return -ENOTDIR;
  if (!movedDir && oldDir) return -EISDIR;
  if (oldDir && HasEntries(to)) return -ENOTEMPTY;
  return 0;
}

int Rename(const char* fromPath, const char* toPath, unsigned int flags) {
  if (flags & RENAME_EXCHANGE) return -EINVAL;  // FAT has no atomic swap
  const dos::RelPath from = ToRelPath(fromPath), to = ToRelPath(toPath);
  return Change([&] {
    const std::optional<dos::DirEntry> moved = Fs().Lookup(from);
    if (!moved) return -ENOENT;
    if (!Holdable(to)) return -EINVAL;
    const std::optional<dos::DirEntry> old = Fs().Lookup(to);
    const std::optional<dos::EntryId> fromId = Fs().Identity(from);
    const bool sameEntry = old && fromId && fromId == Fs().Identity(to);
    if (old && !sameEntry) {
      if (flags & RENAME_NOREPLACE) return -EEXIST;
      if (const int refused = ReplaceableTarget(*moved, *old, to)) return refused;
      Fs().Replace(from, to);
    } else {
      Fs().Rename(from, to);
    }
    return 0;
  });
}

int Chmod(const char* path, mode_t mode, fuse_file_info*) {
  return Change([&] {
    const dos::RelPath p = ToRelPath(path);
    const std::optional<dos::DirEntry> e = Fs().Lookup(p);
    if (!e) return -ENOENT;
    // The owner's write bit is the read-only attribute; FAT keeps no other bits.
    const std::uint8_t attr = (mode & S_IWUSR) ? (e->attr & ~dos::faReadOnly) : (e->attr | dos::faReadOnly);
    if (attr != e->attr) Fs().SetAttr(p, attr & ~(dos::faDirectory | dos::faVolumeID));
    return 0;
  });
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
  // Every entry belongs to the mounting user: keeping that is no change.
  const bool keeps = (uid == uid_t(-1) || uid == ::getuid()) && (gid == gid_t(-1) || gid == ::getgid());
  if (!keeps) return -EPERM;
  return Answer([&] { return Fs().Lookup(ToRelPath(path)) ? 0 : -ENOENT; });
}

std::int64_t TimeNs(const timespec& ts) {
  if (ts.tv_nsec == UTIME_NOW) {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
  return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int Utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
  const timespec modified = tv ? tv[1] : timespec{0, UTIME_NOW};
  if (modified.tv_nsec == UTIME_OMIT) return 0;  // FAT keeps no access time to set
  const dos::RelPath p = ToRelPath(path);
  if (p.empty()) return -EPERM;  // the root directory has no entry to hold a time
  return Change([&] {
    // An open file keeps the time through its later writes and its close.
    if (fi)
      HandleOf(fi).stream->SetTime(0, TimeNs(modified));
    else
      Fs().SetTime(p, TimeNs(modified));
    return 0;
  });
}

int StatFs(const char*, struct statvfs* st) {
  return Answer([&] {
    const dos::SpaceInfo space = Fs().Space();
    std::memset(st, 0, sizeof *st);
    const unsigned long cluster = std::max<unsigned long>(1, space.sectorsPerCluster * space.bytesPerSector);
    st->f_bsize = st->f_frsize = cluster;
    st->f_blocks = space.totalClusters;
    st->f_bfree = st->f_bavail = space.freeClusters;
    st->f_namemax = 255;
    return 0;
  });
}

// What FAT cannot hold is refused, never faked.
int NoLink(const char*, const char*) { return -EPERM; }
int NoNode(const char*, mode_t, dev_t) { return -EPERM; }

fuse_operations MakeOperations() {
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.release = Release;
  ops.truncate = Truncate;
  ops.unlink = Unlink;
  ops.mkdir = MakeDir;
  ops.rmdir = RemoveDir;
  ops.rename = Rename;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.utimens = Utimens;
  ops.statfs = StatFs;
  ops.symlink = NoLink;
  ops.link = NoLink;
  ops.mknod = NoNode;
  return ops;
}

}  // namespace

const fuse_operations& DriveOperations() {
  static const fuse_operations ops = MakeOperations();
  return ops;
}

}  // namespace hvfuse

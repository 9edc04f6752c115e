#include "fileops/FileCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "fileops/CopyLoop.h"
#include "fileops/Filehelp.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_box.h"

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// The part of a path after its last ":" or "\".
std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of(":\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ParentOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A warning with OK, shown with the default cursor; the cursor the
// operation had comes back afterwards.
void Warn(const std::string& text) {
  const vcl::TCursor was = vcl::Screen::Cursor();
  vcl::Screen::SetCursor(vcl::crDefault);
  vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOK, 0);
  vcl::Screen::SetCursor(was);
}

std::optional<std::string> Host(const std::string& path) { return dos::System().HostPath(path); }

bool IsLink(const std::string& path) {
  const auto h = Host(path);
  struct stat st;
  return h && ::lstat(h->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A device, fifo or socket (links followed): nothing opens those.
bool IsSpecial(const std::string& path) {
  const auto h = Host(path);
  struct stat st;
  return h && ::stat(h->c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// The host path with links resolved; for a path that does not exist yet,
// its resolved parent and its own name.
std::optional<std::string> Resolved(const std::string& path) {
  const auto h = Host(path);
  if (!h) return std::nullopt;
  char buf[PATH_MAX];
  if (::realpath(h->c_str(), buf)) return std::string(buf);
  const std::size_t cut = h->find_last_of('/');
  if (cut == std::string::npos || cut == 0) return std::nullopt;
  if (!::realpath(h->substr(0, cut).c_str(), buf)) return std::nullopt;
  return std::string(buf) + h->substr(cut);
}

// Recreates the link Source at Dest (replacing an entry there). False, with
// a warning, when Dest's drive cannot hold links (a floppy).
bool CopyLink(const std::string& Source, const std::string& Dest) {
  const auto from = Host(Source), to = Host(Dest);
  if (!from || !to) {
    Warn("Cannot copy the link " + Source + " to " + Dest + ": that drive holds no links.");
    return false;
  }
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(from->c_str(), target.data(), target.size());
  if (n < 0) throw EFOpenError("Cannot open file " + Source);
  target.resize(std::size_t(n));
  if (dos::System().Exists(Dest) || IsLink(Dest)) {
    try {
      dos::System().DeleteFile(Dest);
    } catch (const dos::EInOutError&) {
      throw EFCreateError("Cannot create file " + Dest);
    }
  }
  if (::symlink(target.c_str(), to->c_str()) != 0) throw EFCreateError("Cannot create file " + Dest);
  return true;
}

// A free name in Dest's directory for the copy in progress: 8.3, so every
// drive can hold it.
std::string ScratchName(const std::string& Dest) {
  const std::string dir = ParentOf(Dest);
  for (int n = 0; n < 100000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "~HV%05d.TMP", n);
    if (!dos::System().Exists(dir + name)) return dir + name;
  }
  throw EFCreateError("Cannot create file " + Dest);
}

std::int64_t FreeBytes(const std::string& dosPath) {
  return dos::System().DiskFree(dos::UpperAscii(dosPath.substr(0, 1))[0] - 'A' + 1);
}

// Calls visit for each entry of the current directory except "." and "..",
// in the file system's order, with one search open.
template <class Visit>
void VisitCurrentDirectory(Visit&& visit) {
  dos::TSearchRec rec;
  int rc = dos::FindFirst("*.*", dos::faAnyFile, rec);
  struct Closer {
    dos::TSearchRec& r;
    ~Closer() { dos::FindClose(r); }
  } closer{rec};
  while (rc == 0) {
    if (rec.Name != "." && rec.Name != "..") visit(rec);
    rc = dos::FindNext(rec);
  }
}

bool IsSubdirectory(const dos::TSearchRec& rec) { return (rec.Attr & dos::faDirectory) && !rec.Symlink; }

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

void CopyTreeLevel(const std::string& Source, const std::string& Dest) {
  if (!MakeTreeDirectory(Dest)) return;
  dos::ChDir(Source);
  VisitCurrentDirectory([&](const dos::TSearchRec& rec) {
    const std::string from = Join(Source, rec.Name);
    if (rec.Symlink)
      CopyLink(from, Join(Dest, rec.Name));
    else if (IsSubdirectory(rec))
      CopyTreeLevel(from, Join(Dest, rec.Name));
    else
      CopyFile(from, Dest);
  });
  dos::ChDir("..");
}

void MoveTreeLevel(const std::string& Source, const std::string& Dest) {
  if (!MakeTreeDirectory(Dest)) return;
  dos::ChDir(Source);
  VisitCurrentDirectory([&](const dos::TSearchRec& rec) {
    const std::string from = Join(Source, rec.Name), to = Join(Dest, rec.Name);
    if (IsSubdirectory(rec))
      MoveTreeLevel(from, to);
    else
      MoveFile(from, to);
  });
  dos::ChDir("..");
  dos::System().RmDir(Source);
}

}  // namespace

std::string TransferDestination(const std::string& FileName, const std::string& DestName) {
  std::string d = DestName;
  if (d.size() == 2 && d[1] == ':') d += '\\';
  std::string dest = dos::ExpandFileName(d);
  if (DirectoryExists(dest)) dest = Join(dest, NameOf(FileName));
  return dest;
}

// The full form of a DOS path, folded by its drive's name rules: two paths
// name the same place when these are equal (case ignored on FAT drives,
// which keep it in the names they show).
std::string ComparablePath(const std::string& path) {
  const std::string full = dos::ExpandFileName(path);
  return dos::System().Resolve(full).drive->Fs().Rules().Fold(full);
}

bool SameEntry(const std::string& A, const std::string& B) {
  const auto ha = Host(A), hb = Host(B);
  if (ha && hb) {
    struct stat sa, sb;
    return ::stat(ha->c_str(), &sa) == 0 && ::stat(hb->c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
  }
  try {
    return ComparablePath(A) == ComparablePath(B);
  } catch (const dos::EInOutError&) {
    return false;
  }
}

bool InsideTree(const std::string& Path, const std::string& Tree) {
  const auto p = Resolved(Path), t = Resolved(Tree);
  if (p && t) return p->size() > t->size() + 1 && p->compare(0, t->size(), *t) == 0 && (*p)[t->size()] == '/';
  if (Host(Path) || Host(Tree)) return false;  // different drives
  try {
    std::string tree = ComparablePath(Tree);
    const std::string path = ComparablePath(Path);
    if (tree.empty() || tree.back() != '\\') tree += '\\';
    return path.size() > tree.size() && path.compare(0, tree.size(), tree) == 0;
  } catch (const dos::EInOutError&) {
    return false;
  }
}

void CopyFile(const std::string& FileName, const std::string& DestName) {
  dos::DosSystem& sys = dos::System();
  const std::string dest = TransferDestination(FileName, DestName);
  if (IsSpecial(FileName))
    throw EFOpenError("Cannot open file " + FileName + ": a device, fifo or socket is not copied");
  if (SameEntry(FileName, dest)) throw EFCreateError("Cannot create file " + dest + ": it is the file copied");

  std::unique_ptr<dos::FileStream> in;
  try {
    in = sys.Open(FileName, dos::OpenMode::Read);
  } catch (const dos::EInOutError&) {
    throw EFOpenError("Cannot open file " + FileName);
  }
  const std::int64_t size = in->Size();
  const bool exists = sys.Exists(dest);
  if (exists && (sys.GetAttr(dest) & (dos::faReadOnly | dos::faDirectory)))
    throw EFCreateError("Cannot create file " + dest);
  // An existing file is replaced only once the new copy is whole, unless
  // the drive cannot hold both.
  const bool scratch = !exists || FreeBytes(dest) >= size;
  const std::string target = scratch ? ScratchName(dest) : dest;

  std::unique_ptr<dos::FileStream> out;
  try {
    out = sys.Open(target, dos::OpenMode::Create);
  } catch (const dos::EInOutError& e) {
    throw EFCreateError(CannotCreate("file " + dest, e));
  }
  const auto discard = [&] {
    out.reset();
    try {
      sys.DeleteFile(target);
    } catch (const dos::EInOutError&) {
    }
  };
  try {
    const std::int64_t copied = CopyChunks(*in, *out, Host(FileName), Host(target), size);
    out->Close();
    // A read that ended early is a failed copy, not a shorter file.
    if (copied < size) throw dos::EInOutError(dos::deReadFault, "Cannot copy all of " + FileName + " to " + dest);
  } catch (...) {
    discard();
    throw;
  }
  in.reset();
  if (!scratch) return;
  try {
    if (exists) sys.DeleteFile(dest);
    sys.RenameFile(target, dest);
  } catch (const dos::EInOutError& e) {
    discard();
    throw EFCreateError(CannotCreate("file " + dest, e));
  }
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
  CopyTreeLevel(Source, Dest);
}

void MoveTree(const std::string& Source, const std::string& Dest) {
  if (IsLink(Source)) {
    MoveFile(Source, Dest);
    return;
  }
  CheckNotIntoItself(Source, Dest);
  MoveTreeLevel(Source, Dest);
}

void DeleteTree(const std::string& Path) {
  if (IsLink(Path)) {
    try {
      dos::System().DeleteFile(Path);
    } catch (const dos::EInOutError&) {
    }
    return;
  }
  dos::ChDir(Path);
  VisitCurrentDirectory([&](const dos::TSearchRec& rec) {
    const std::string entry = Join(Path, rec.Name);
    if (IsSubdirectory(rec)) {
      DeleteTree(entry);
    } else {
      try {
        dos::System().DeleteFile(entry);
      } catch (const dos::EInOutError&) {
      }
    }
  });
  dos::ChDir("..");
  dos::System().RmDir(Path);
}

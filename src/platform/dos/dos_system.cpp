/*
 * Turns DOS paths into a drive and a list of components and runs each service on that drive's file
 * system. The path services start with Resolve, which fills in the current drive and that drive's
 * current directory. Errors travel as EInOutError; the searches, several queries and the two byte
 * counts turn them into a code, an empty result or -1. A search keeps its listing and position in
 * a SearchState hung on the caller's TSearchRec, so FindFirst has to run before FindNext. One
 * instance serves the process: it is loaded on first use unless another was installed before.
 */
#include "platform/dos/dos_system.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/dos/base_directories.h"
#include "platform/dos/served_mounts.h"

namespace dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Needs a character that passed IsDriveLetter. Lower case lies above upper case in ASCII, so one
// comparison tells them apart: 'c' and 'C' both give 2.
int DriveNumberOf(char c) { return (c >= 'a' ? c - 'a' : c - 'A'); }

// The static is built on the first call, so start-up order does not matter. The reference lets
// System fill the slot and InstallSystem swap it.
std::unique_ptr<DosSystem>& Installed() {
  static std::unique_ptr<DosSystem> system;
  return system;
}

}  // namespace

// Records copied from one another share this state through their shared_ptr, so a FindNext on one
// copy moves the others on too. Both positions only grow, and lead is used up before entries.
struct SearchState {
  std::vector<DirEntry> lead;     // "." and "..", found before the listing
  std::vector<DirEntry> entries;  // the listing itself, as the drive gave it
  std::size_t nextLead = 0, next = 0;
  std::string mask;
  int attrMask = 0;
};

// Drive 2 (C:) is the preset. Without a C: the lowest letter becomes current; with an empty table
// 2 stays, and a path without a drive then raises deInvalidDrive.
DosSystem::DosSystem(DriveTable table) : drives_(std::move(table)) {
  if (!drives_.Find(2) && !drives_.Drives().empty()) currentDrive_ = drives_.Drives().front()->Number();
}

void DosSystem::SetCurrentDrive(int number) {
  if (drives_.Find(number)) currentDrive_ = number;
}

Drive& DosSystem::DriveOrRaise(int number) const {
  Drive* d = drives_.Find(number);
  if (!d) RaiseInOutError(deInvalidDrive);
  return *d;
}

// For example, 3 becomes number 2, drive C:. Values outside the alphabet give null, as Find checks
// the range.
Drive* DosSystem::DriveByRunTimeNumber(int d) { return drives_.Find(d == 0 ? currentDrive_ : d - 1); }

// Works on the text alone, so the result may name nothing that exists. With C:\a\b current,
// "..\x/y" starts from {a, b}, drops b and ends as {a, x, y}; "D:f" starts from the current
// directory of D:.
ResolvedPath DosSystem::Resolve(const std::string& path) const {
  std::string_view rest = path;
  int number = currentDrive_;
  if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
    number = DriveNumberOf(rest[0]);
    rest.remove_prefix(2);
  }
  ResolvedPath r;
  // Raises before number is used as an index below: a drive that was found has a number from 0 to
  // 25, which fits the 26 entries of currentDirs_.
  r.drive = &DriveOrRaise(number);
  if (!rest.empty() && IsSeparator(rest[0]))
    rest.remove_prefix(1);
  else
    r.path = currentDirs_[number];
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(0, end);
    // Takes the separator along with the part. A doubled separator therefore yields an empty part,
    // which the next line drops.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!r.path.empty()) r.path.pop_back();
      continue;
    }
    // A std::string may hold a NUL, but a C string ends there, so a host call would act on a
    // shortened name.
    if (part.find('\0') != std::string_view::npos) RaiseInOutError(dePathNotFound);
    r.path.emplace_back(part);
  }
  return r;
}

std::string DosSystem::FormatPath(const Drive& drive, const RelPath& path) {
  std::string s(1, drive.Letter());
  s += ":\\";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) s += '\\';
    s += path[i];
  }
  return s;
}

std::string ResolvedPath::FullPath() const {
  std::string s = DosSystem::FormatPath(*drive, path);
  if (!Fs().Rules().casePreserving) s = UpperAscii(s);
  return s;
}

std::string DosSystem::ExpandFileName(const std::string& path) const {
  const ResolvedPath r = Resolve(path);
  std::string s = r.FullPath();
  // The root's text already ends in a backslash, so "C:\" is not given a second one.
  if (!path.empty() && IsSeparator(path.back()) && !r.path.empty()) s += '\\';
  return s;
}

ResolvedPath DosSystem::ResolveDirectory(const std::string& path) const {
  ResolvedPath r = Resolve(path);
  const auto entry = r.drive->Fs().Lookup(r.path);
  if (!entry || !(entry->attr & faDirectory)) RaiseInOutError(dePathNotFound);
  return r;
}

std::string DosSystem::DirectoryPath(const std::string& path) const {
  const ResolvedPath r = ResolveDirectory(path);
  return FormatPath(*r.drive, r.path);
}

// The directory is checked before anything is assigned, so a path that raises leaves the current
// drive and directories as they were.
void DosSystem::ChDir(const std::string& path) {
  ResolvedPath r = ResolveDirectory(path);
  currentDirs_[r.drive->Number()] = std::move(r.path);
  // "D:" alone makes D: current and keeps its directory. A name such as "1:x" passes this test
  // too, but Resolve then used the current drive, so nothing changes.
  if (path.size() >= 2 && path[1] == ':') currentDrive_ = r.drive->Number();
}

std::string DosSystem::GetDir(int d) const {
  const int number = d == 0 ? currentDrive_ : d - 1;
  if (const Drive* drive = drives_.Find(number)) return FormatPath(*drive, currentDirs_[number]);
  // An absent drive is answered with its root and no error: d = 5 gives "E:\".
  return std::string(1, char('A' + number)) + ":\\";
}

// Splits the pattern into directory and mask, fills a new SearchState in one of three ways, and
// lets FillNext deliver the first entry. "C:\a\*.txt" splits into "C:\a\" and "*.txt", "D:*.*"
// into "D:" and "*.*".
int DosSystem::FindFirst(const std::string& pattern, int attrMask, TSearchRec& rec) {
  // Dropped first, so that after a failed search FindNext reports deNoMoreFiles and does not go on
  // with an older listing.
  rec.State.reset();
  std::size_t cut = pattern.find_last_of("\\/");
  std::string dirPart, mask;
  if (cut == std::string::npos) {
    cut = (pattern.size() >= 2 && pattern[1] == ':') ? 2 : 0;
    dirPart = pattern.substr(0, cut);
    mask = pattern.substr(cut);
  } else {
    // The separator stays with the directory: for "\x" the directory part is "\", the root, where
    // an empty one would mean the current directory.
    dirPart = pattern.substr(0, cut + 1);
    mask = pattern.substr(cut + 1);
  }
  try {
    const ResolvedPath dir = Resolve(dirPart);
    FileSystem& fs = dir.drive->Fs();
    std::optional<DirEntry> self;
    if (!dir.path.empty()) {
      self = fs.Lookup(dir.path);
      if (!self || !(self->attr & faDirectory)) return dePathNotFound;
    }
    auto state = std::make_shared<SearchState>();
    state->attrMask = attrMask;
    // Comes after the directory check, so "C:\none\" gives dePathNotFound when that directory is
    // absent, while an existing one gives deFileNotFound.
    if (mask.empty()) return deFileNotFound;
    if (mask == "." || mask == "..") {
      if (dir.path.empty()) return deFileNotFound;
      DirEntry e = *self;
      e.name = mask;
      state->entries.push_back(e);
      state->mask = mask;
    } else if (!HasWildcards(mask)) {
      RelPath p = dir.path;
      p.push_back(mask);
      const auto e = fs.Lookup(p);
      if (!e) return deFileNotFound;
      state->entries.push_back(*e);
      // The lookup has already matched the name by the drive's own rules, so the spelling it found
      // is not compared with the one asked for.
      state->mask = "*";
    } else {
      if (!dir.path.empty()) {
        // Both dot entries carry this directory's own attributes and times; the parent is not
        // looked up for "..". The link flag is cleared because self may be a link to the
        // directory.
        DirEntry dot = *self;
        dot.name = ".";
        dot.symlink = false;
        state->lead.push_back(dot);
        dot.name = "..";
        state->lead.push_back(dot);
      }
      state->entries = fs.List(dir.path);  // kept as listed: a large directory is never copied
      state->mask = mask;
    }
    rec.State = std::move(state);
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  const int r = FillNext(rec);
  // An exact name that exists but is filtered out, such as a directory searched for without
  // faDirectory, counts as not found; only a wildcard search reports deNoMoreFiles.
  return r == deNoMoreFiles && !HasWildcards(mask) ? deFileNotFound : r;
}

// Advances to the next entry that passes both the attribute and the mask test. When none is left,
// the record's fields keep their last values.
int DosSystem::FillNext(TSearchRec& rec) {
  SearchState* s = rec.State.get();
  if (!s) return deNoMoreFiles;
  // Only these four bits can hide an entry; others, such as read-only, never do. With attrMask
  // faDirectory, plain files and directories pass, while a hidden directory is skipped.
  const std::uint8_t excluded = std::uint8_t(~s->attrMask & (faHidden | faSysFile | faVolumeID | faDirectory));
  const bool labelOnly = s->attrMask == faVolumeID;
  while (s->nextLead < s->lead.size() || s->next < s->entries.size()) {
    // Each entry is looked at once per search, so its name can move out.
    DirEntry& e = s->nextLead < s->lead.size() ? s->lead[s->nextLead++] : s->entries[s->next++];
    if (labelOnly ? !(e.attr & faVolumeID) : (e.attr & excluded) != 0) continue;
    if (!MatchesMask(e.name, s->mask)) continue;
    rec.Name = std::move(e.name);
    rec.Attr = e.attr;
    rec.Size = e.size;
    rec.Time = e.time;
    rec.MtimeNs = e.mtimeNs;
    rec.Symlink = e.symlink;
    rec.Executable = e.executable;
    return 0;
  }
  return deNoMoreFiles;
}

int DosSystem::FindNext(TSearchRec& rec) { return FillNext(rec); }

// Frees the listing once no copy of the record holds it. Closing twice does no harm, and a later
// FindNext gives deNoMoreFiles.
void DosSystem::FindClose(TSearchRec& rec) { rec.State.reset(); }

std::uint8_t DosSystem::GetAttr(const std::string& path) {
  const ResolvedPath r = Resolve(path);
  if (r.path.empty()) RaiseInOutError(deFileNotFound);
  const auto e = r.drive->Fs().Lookup(r.path);
  if (!e) RaiseInOutError(deFileNotFound);
  return e->attr;
}

std::optional<DirEntry> DosSystem::Find(const std::string& path) {
  try {
    // Resolve has to be inside the try as well: ResolvedPath::Find catches errors of its lookup,
    // but an unknown drive raises earlier.
    return Resolve(path).Find();
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

bool DosSystem::Exists(const std::string& path) {
  try {
    const ResolvedPath r = Resolve(path);
    return !r.path.empty() && r.drive->Fs().Lookup(r.path).has_value();
  } catch (const EInOutError&) {
    return false;
  }
}

void DosSystem::SetAttr(const std::string& path, std::uint8_t attr) {
  const ResolvedPath r = Resolve(path);
  if (r.path.empty()) RaiseInOutError(deFileNotFound);
  r.drive->Fs().SetAttr(r.path, attr);
}

std::unique_ptr<FileStream> DosSystem::Open(const std::string& path, OpenMode mode) {
  return Resolve(path).Open(mode);
}

void DosSystem::DeleteFile(const std::string& path) { Resolve(path).Delete(); }

void DosSystem::RenameFile(const std::string& from, const std::string& to) {
  // Both paths are resolved before anything is renamed, so a bad target leaves the source
  // untouched.
  const ResolvedPath a = Resolve(from), b = Resolve(to);
  a.RenameTo(b);
}

void DosSystem::MkDir(const std::string& path) {
  const ResolvedPath r = Resolve(path);
  // Also reached by paths that climb to the root, such as "C:\a\..".
  if (r.path.empty()) RaiseInOutError(deAccessDenied);
  r.drive->Fs().MakeDir(r.path);
}

void DosSystem::RmDir(const std::string& path) {
  const ResolvedPath r = Resolve(path);
  if (r.path.empty()) RaiseInOutError(deAccessDenied);
  // DOS refuses to remove a drive's current directory (error 16).
  const RelPath& current = currentDirs_[r.drive->Number()];
  // Refuses the current directory and every directory above it: with {a, b} current, removing {a}
  // or {a, b} raises, {a, c} does not. The size test comes first because std::equal reads as many
  // names from current as r.path has.
  if (current.size() >= r.path.size() &&
      std::equal(r.path.begin(), r.path.end(), current.begin(),
                 [&](const std::string& x, const std::string& y) { return r.drive->Fs().Rules().SameName(x, y); }))
    RaiseInOutError(16);
  r.drive->Fs().RemoveDir(r.path);
}

std::int64_t DosSystem::DiskFree(int d) {
  Drive* drive = DriveByRunTimeNumber(d);
  // Ready is asked first; the catch covers a drive that fails while it is being measured.
  if (!drive || !drive->Fs().Ready()) return -1;
  try {
    return drive->Fs().Space().freeBytes;
  } catch (const EInOutError&) {
    return -1;
  }
}

std::int64_t DosSystem::DiskSize(int d) {
  Drive* drive = DriveByRunTimeNumber(d);
  if (!drive || !drive->Fs().Ready()) return -1;
  try {
    return drive->Fs().Space().totalBytes;
  } catch (const EInOutError&) {
    return -1;
  }
}

SpaceInfo DosSystem::SpaceIn(const std::string& dir) {
  const ResolvedPath r = Resolve(dir);
  return r.drive->Fs().SpaceAt(r.path);
}

std::optional<EntryId> DosSystem::Identity(const std::string& path) {
  try {
    return Resolve(path).Identity();
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

// Looks for the tree's identity among the real ancestors of path, so different spellings of one
// directory still match. An error on either side counts as not inside.
bool DosSystem::LiesInside(const std::string& path, const std::string& tree) {
  const std::optional<EntryId> t = Identity(tree);
  if (!t) return false;
  try {
    const ResolvedPath r = Resolve(path);
    for (const EntryId& up : r.drive->Fs().RealAncestors(r.path))
      if (up == *t) return true;
  } catch (const EInOutError&) {
  }
  return false;
}

bool DosSystem::HoldsLinks(const std::string& path) const {
  try {
    return Resolve(path).drive->Fs().HoldsLinks();
  } catch (const EInOutError&) {
    return false;
  }
}

std::optional<std::string> DosSystem::ReadLink(const std::string& path) {
  const ResolvedPath r = Resolve(path);
  if (r.path.empty()) return std::nullopt;
  return r.drive->Fs().ReadLink(r.path);
}

void DosSystem::MakeLink(const std::string& path, const std::string& target) {
  const ResolvedPath r = Resolve(path);
  if (r.path.empty()) RaiseInOutError(deAccessDenied);
  r.drive->Fs().MakeLink(r.path, target);
}

void DosSystem::MarkExecutable(const std::string& path) {
  const ResolvedPath r = Resolve(path);
  if (r.path.empty()) RaiseInOutError(deFileNotFound);
  r.drive->Fs().MarkExecutable(r.path);
}

SpaceInfo DosSystem::DiskSpace(int d) {
  Drive* drive = DriveByRunTimeNumber(d);
  if (!drive) RaiseInOutError(deInvalidDrive);
  return drive->Fs().Space();
}

std::uint8_t DosSystem::MediaByte(int d) {
  Drive* drive = DriveByRunTimeNumber(d);
  if (!drive) RaiseInOutError(deInvalidDrive);
  return drive->Fs().MediaByte();
}

void DosSystem::DeleteVolumeLabel(int number) { DriveOrRaise(number).Fs().DeleteVolumeLabel(); }

void DosSystem::CreateVolumeLabel(int number, const std::string& label) {
  DriveOrRaise(number).Fs().CreateVolumeLabel(label);
}

int DosSystem::DriveType(int number) const { return GetDriveTypeOf(drives_, number); }

bool DosSystem::IsCDROM(int number) const {
  const Drive* d = drives_.Find(number);
  return d && d->Kind() == DriveKind::CDROM;
}

// Taking the FileSystem method as a pointer gives HostPath and PathForPrograms one shared resolve
// and one shared catch.
std::optional<std::string> DosSystem::AskDrive(const std::string& path, HostPathQuery query) const {
  try {
    const ResolvedPath r = Resolve(path);
    return (r.drive->Fs().*query)(r.path);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

std::optional<std::string> DosSystem::HostPath(const std::string& path) const {
  return AskDrive(path, &FileSystem::HostPath);
}

std::optional<std::string> DosSystem::PathForPrograms(const std::string& path) const {
  return AskDrive(path, &FileSystem::PathForPrograms);
}

std::optional<std::string> DosSystem::DosPathOfHost(const std::string& hostPath) {
  RelPath inside;
  // Served mounts are tried first: with C: rooted at "/", the search by host root below would
  // claim such a path for C:.
  if (const std::optional<char> served = ServedDriveOf(hostPath, inside))
    if (Drive* d = drives_.FindLetter(*served)) return FormatPath(*d, inside);
  Drive* d = drives_.DriveForHostPath(hostPath, inside);
  if (!d) return std::nullopt;
  return FormatPath(*d, inside);
}

DosSystem& System() {
  auto& s = Installed();
  if (!s) {
    s = std::make_unique<DosSystem>(DriveTable::Load(PlatformConfigDir()));
    // The process starts in the host's working directory, where a drive holds it.
    if (char* cwd = ::getcwd(nullptr, 0)) {
      if (const auto p = s->DosPathOfHost(cwd)) {
        try {
          s->ChDir(*p);
        } catch (const EInOutError&) {
        }
      }
      // getcwd allocates the buffer when given null and 0, so it is released here. A ChDir that
      // raises is caught above and leaves the starting drive and directory in place.
      std::free(cwd);
    }
  }
  return *s;
}

// The caller owns the previous system, and references obtained from System() die with it.
// Installing null empties the slot, so the next System() loads the table again.
std::unique_ptr<DosSystem> InstallSystem(std::unique_ptr<DosSystem> system) {
  std::swap(Installed(), system);
  return system;
}

ScopedDosSystem::ScopedDosSystem(DriveTable table)
    : previous_(InstallSystem(std::make_unique<DosSystem>(std::move(table)))) {}

// The scope's own system comes back as the unused result and is destroyed here. Nested scopes must
// end in reverse order to restore the right one.
ScopedDosSystem::~ScopedDosSystem() { InstallSystem(std::move(previous_)); }

std::string PlatformConfigDir() { return ConfigHome().value_or("/tmp") + "/holmvale"; }

}  // namespace dos

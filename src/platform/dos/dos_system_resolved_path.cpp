// The services of a resolved path (dos_system.h): one drive's file system
// asked about one entry, with the DOS rules for a drive's root.
#include "platform/dos/dos_system.h"

namespace dos {

std::optional<DirEntry> ResolvedPath::Find() const {
  try {
    return Fs().Lookup(path);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

std::optional<EntryId> ResolvedPath::Identity() const {
  try {
    return Fs().Identity(path);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

std::unique_ptr<FileStream> ResolvedPath::Open(OpenMode mode) const {
  if (IsRoot()) RaiseInOutError(deAccessDenied);
  return Fs().Open(path, mode);
}

void ResolvedPath::Delete() const {
  if (IsRoot()) RaiseInOutError(deFileNotFound);
  Fs().Remove(path);
}

// Drives are compared by address, so both paths must come from the same table. This test precedes
// the root test: a root on another drive gives deNotSameDevice.
void ResolvedPath::RenameTo(const ResolvedPath& to) const {
  if (drive != to.drive) RaiseInOutError(deNotSameDevice);
  if (IsRoot() || to.IsRoot()) RaiseInOutError(deAccessDenied);
  Fs().Rename(path, to.path);
}

void ResolvedPath::ReplaceOnto(const ResolvedPath& to) const {
  if (drive != to.drive) RaiseInOutError(deNotSameDevice);
  if (IsRoot() || to.IsRoot()) RaiseInOutError(deAccessDenied);
  Fs().Replace(path, to.path);
}

ResolvedPath ResolvedPath::Parent() const {
  ResolvedPath up = *this;
  if (!up.path.empty()) up.path.pop_back();
  return up;
}

// The name is appended as one component without being parsed, so separators and ".." in it are not
// interpreted; pass a single plain name.
ResolvedPath ResolvedPath::Child(const std::string& name) const {
  ResolvedPath child = *this;
  child.path.push_back(name);
  return child;
}

// Asks about the parent because the entry itself need not exist yet, as with a file about to be
// written. For a root the question goes to the root.
SpaceInfo ResolvedPath::SpaceOfParent() const { return Fs().SpaceAt(Parent().path); }

std::int64_t ResolvedPath::MaxFileBytesOfParent() const { return Fs().MaxFileBytes(Parent().path); }

}  // namespace dos

/*
 * Does the file work of an installation: tests for directories, compares them, and copies single
 * files. A copy is built under a temporary name next to its target and renamed at the end, with
 * one handler cleaning up after a failure at any step in between. Errors travel as
 * dos::EInOutError, which the two directory tests turn into false.
 */
#include "setup/install_files.h"

#include <memory>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"

namespace {

bool IsBareDrive(const std::string& p) { return p.size() == 2 && p[1] == ':'; }

using dos::WithBackslash;

// A name in the target's directory that no entry has yet; 8.3 so that it
// is valid on every drive.
std::string TemporaryNameBeside(const std::string& target) {
  const std::string dir = dos::ParentOfPath(target);
  for (int n = 0; n < 100; ++n) {
    // Two digits keep the name at eight characters before the dot: n = 7 gives "~HVSET07.TMP".
    const std::string candidate = dir + "~HVSET" + char('0' + n / 10) + char('0' + n % 10) + ".TMP";
    if (!dos::System().Exists(candidate)) return candidate;
  }
  throw dos::EInOutError(dos::deAccessDenied, "Cannot create file " + target);
}

// A program file keeps its execute permission, where the copy may be read.
void CopyExecutePermission(const std::string& from, const std::string& to) {
  const std::optional<dos::DirEntry> source = dos::System().Find(from);
  if (source && source->executable) dos::System().MarkExecutable(to);
}

void CloseQuietly(std::unique_ptr<dos::FileStream>& f) {
  if (!f) return;
  try {
    f->Close();
  } catch (const dos::EInOutError&) {
  }
  f.reset();
}

}  // namespace

bool InstallDirectoryExists(const std::string& Path) {
  if (Path.empty()) return false;
  std::string p = Path;
  // A drive alone is turned into its root, "D:" into "D:\", before it is resolved.
  if (IsBareDrive(p)) p += '\\';
  try {
    const dos::ResolvedPath r = dos::System().Resolve(p);
    // An empty resolved path is the root, so the drive is asked whether it is ready instead of
    // looking up attributes.
    if (r.path.empty()) return r.drive->Fs().Ready();
    return (dos::System().GetAttr(p) & dos::faDirectory) != 0;
  } catch (const dos::EInOutError&) {
    return false;
  }
}

bool SameDirectory(const std::string& A, const std::string& B) {
  const auto a = dos::System().Identity(A), b = dos::System().Identity(B);
  if (a && b) return *a == *b;
  try {
    return WithBackslash(dos::ExpandFileName(A)) == WithBackslash(dos::ExpandFileName(B));
  } catch (const dos::EInOutError&) {
    return false;
  }
}

void CopyOneFile(const std::string& F, const std::string& T, const std::function<void()>& betweenBlocks) {
  std::string dest = IsBareDrive(T) ? T + "\\" : T;
  dest = dos::ExpandFileName(dest);
  if (InstallDirectoryExists(dest)) dest = WithBackslash(dest) + dos::NameOfPath(F);

  std::unique_ptr<dos::FileStream> source, target;
  try {
    source = dos::System().Open(F, dos::OpenMode::Read);
  } catch (const dos::EInOutError& e) {
    // Keeps the error code but names the file in the message.
    throw dos::EInOutError(e.ErrorCode, "Cannot open file " + F);
  }
  const std::string temp = TemporaryNameBeside(dest);
  try {
    try {
      target = dos::System().Open(temp, dos::OpenMode::Create);
    } catch (const dos::EInOutError& e) {
      throw dos::EInOutError(e.ErrorCode, "Cannot create file " + dest);
    }
    std::size_t got = 0;
    do {
      // A block shorter than 8192 ends the loop: 20000 bytes go as 8192, 8192 and 3616, and a file
      // of 16384 takes a third pass that copies nothing.
      got = target->CopyFrom(*source, kCopyBlockSize);
      if (betweenBlocks) betweenBlocks();
    } while (got == kCopyBlockSize);
    // Closed directly rather than by CloseQuietly, so an error while closing counts as a failed
    // copy.
    target->Close();
    target.reset();
    CloseQuietly(source);
    CopyExecutePermission(F, temp);
    if (dos::System().Exists(dest)) dos::System().DeleteFile(dest);
    dos::System().RenameFile(temp, dest);
  } catch (...) {
    // Both streams are closed before the temporary file is deleted. A failure of that deletion is
    // swallowed, so the caller gets the original error.
    CloseQuietly(target);
    CloseQuietly(source);
    try {
      if (dos::System().Exists(temp)) dos::System().DeleteFile(temp);
    } catch (const dos::EInOutError&) {
    }
    throw;
  }
}

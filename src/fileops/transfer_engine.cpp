#include "fileops/transfer_engine.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "fileops/file_copy.h"
#include "fileops/file_helpers.h"
#include "fileops/transfer_host.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/long_operation.h"
#include "settings/preferences.h"

TTransferEnd TransferEndOf(const std::string& FullPath) {
  TTransferEnd e;
  e.NumSelect = 1;
  if (FullPath.size() <= 3 && DirectoryExists(FullPath)) {
    e.Kind = ikDrive;
    e.Names = FullPath.substr(0, 1) + ":\\";
  } else {
    e.Kind = DirectoryExists(FullPath) ? ikDirectory : ikFile;
    e.Path = dos::ParentOfPath(FullPath);
    e.Names = dos::NameToEntry(dos::NameOfPath(FullPath), e.Kind == ikDirectory) + " ";
  }
  e.DriveKind = DriveKindOfPath(e.Path.empty() ? e.Names : e.Path);
  return e;
}

namespace {

using dos::PathKey;
using dos::SamePath;

bool IsDriveEntry(const TTransferEnd& T) { return T.Path.empty() && T.Names.size() >= 2 && T.Names[1] == ':'; }

bool Agreed(int r) { return r == vcl::mrOk || r == vcl::mrYes || r == vcl::mrAll; }

bool ConfirmCopyMove() { return Preferences().ConfirmCopyMove; }
bool ConfirmReplace() { return Preferences().ConfirmReplace; }
bool ConfirmDelete() { return Preferences().ConfirmDelete; }

int Ask(const std::string& Operation, const std::string& Text, int Mode) {
  return TransferHost().Confirm(Operation, Text, Mode);
}

// The busy cursor for the life of a scope, the default cursor after it,
// also when an error ends it.
struct BusyScope {
  BusyScope() { TransferHost().SetBusy(true); }
  ~BusyScope() { TransferHost().SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// An error that ended a drop after some entries had been transferred: the
// error's own message and how far the drop got, in one box.
class ETransferFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string HowFarItGot(std::int64_t done, bool isMove) {
  const std::string verb = isMove ? "moved" : "copied";
  if (done == 1) return "1 entry had been " + verb + " before the error.";
  return std::to_string(done) + " entries had been " + verb + " before the error.";
}

// Whether X may take Src's place: asks about replacing what is there. An
// entry that is Src itself, lies inside Src or holds Src is never deleted
// to make room (it would destroy what is being transferred).
bool MayReplace(TTransferAnswers& A, const std::string& Src, const std::string& X, int Mode) {
  if (SameEntry(X, Src) || InsideTree(X, Src))
    throw dos::EInOutError(dos::deAccessDenied, "Cannot transfer " + dos::ShownName(Src) + " onto itself");
  if (DirectoryExists(X)) {
    if (InsideTree(Src, X))
      throw dos::EInOutError(dos::deAccessDenied, "Cannot replace directory " + dos::ShownName(X) + ": it holds " + dos::ShownName(Src));
    return transfer::ReplaceDirectory(A, X, Mode);
  }
  if (EntryExists(X)) return transfer::ReplaceFile(A, X, Mode);
  return true;
}

// Asks the copy or move question unless a Yes to all was given or the
// question is off; remembers Yes to all and Cancel.
bool MayTransfer(TTransferAnswers& A, const std::string& Operation, const std::string& Text, int Mode) {
  const int r = ConfirmCopyMove() ? Ask(Operation, Text, Mode) : int(vcl::mrAll);
  if (r == vcl::mrAll) A.CopyMoveAll = true;
  if (r == vcl::mrCancel) A.Cancelled = true;
  return Agreed(r);
}

// The entries of S transferred to D (the target directory, or the drive's
// root on a drive target), asking as they go.
void TransferEntries(const TTransferEnd& S, const TTransferEnd& T, TDropPlace Place, const std::string& D,
                     bool isMove, TTransferAnswers& A) {
  const bool onDrive = Place == dpDrive;
  const auto into = [&](const std::string& n) { return dos::JoinName(D, n); };
  switch (S.Kind) {
    case ikDirectory: {
      const std::string n = dos::EntryToName(S.Names);
      transfer::TransferDirectory(A, dos::JoinName(S.Path, n), into(n), isMove, cmOneItem);
      break;
    }
    case ikMultiple: {
      const std::optional<std::string> list = SafeStrNew(S.Names);
      if (!list) return;  // after the low-memory warning nothing is transferred
      std::size_t cursor = 0;
      for (int i = 0; i < S.NumSelect && !A.Cancelled; ++i) {
        StopPoint();
        std::string e;
        NextName(e, *list, cursor);
        if (e.empty()) continue;
        const std::string n = dos::EntryToName(e);
        if (e[0] == '[') {
          if (!(!onDrive && IsSameDirectory(dos::JoinName(S.Path, n), T)))
            transfer::TransferDirectory(A, dos::JoinName(S.Path, n), into(n), isMove, cmSeveralItems);
        } else {
          transfer::TransferFile(A, dos::JoinName(S.Path, n), D, isMove, cmSeveralItems);
        }
      }
      break;
    }
    default: {
      const std::string dest = !onDrive && T.Kind == ikFile ? T.Path + dos::EntryToName(T.Names) : D;
      transfer::TransferFile(A, dos::JoinName(S.Path, dos::EntryToName(S.Names)), dest, isMove, cmOneItem);
      break;
    }
  }
}

}  // namespace

std::string IconDirectory(const TTransferEnd& T) { return T.Path + dos::EntryToName(T.Names); }

bool IsSourceDirectory(const TTransferEnd& S, const TTransferEnd& T) {
  const std::string td = IsDriveEntry(T) ? T.Names.substr(0, 2) : IconDirectory(T);
  return SamePath(td + "\\", S.Path);
}

bool IsSameDirectory(const std::string& P, const TTransferEnd& T) { return SamePath(P, IconDirectory(T)); }

bool IsInsideSource(const TTransferEnd& S, const TTransferEnd& T) {
  if (S.Kind != ikDirectory || (T.Kind != ikDirectory && T.Kind != ikDrive)) return false;
  if (T.Kind == ikDrive) return false;  // a drive's path is empty: nothing lies inside the source
  const std::string tp = PathKey(IconDirectory(T)), sp = PathKey(IconDirectory(S));
  if (sp.empty() || tp.find(sp) == std::string::npos) return false;
  const auto level = [](const std::string& p) { return std::count(p.begin(), p.end(), '\\'); };
  if (level(T.Path) == level(S.Path)) return sp == tp;
  return true;
}

void TransferToTarget(const TTransferEnd& S, const TTransferEnd& T, TDropPlace Place, bool IsMove,
                      TTransferAnswers& Answers, const std::function<void(const std::string& Dir)>& DirUpdate) {
  Answers = TTransferAnswers();
  if (S.Kind == ikDrive || S.Kind == ikHome) return;
  const std::string D = Place == dpDrive ? T.Names.substr(0, 1) + ":\\" : IconDirectory(T);
  // The lists of both ends are re-read however the transfer ends: what
  // was transferred before an error or a stop is shown where it now is.
  const std::string report = T.Kind == ikFile ? T.Path : D;
  const auto reportChanges = [&] {
    if (!DirUpdate) return;
    DirUpdate(report);
    if (IsMove) DirUpdate(S.Path);
  };
  const std::int64_t before = TransferredEntries();
  {
    // The main window stays while this runs; closing it asks to stop.
    const vcl::LongOperation operation(IsMove ? "move" : "copy");
    try {
      BusyScope busy;
      TransferEntries(S, T, Place, D, IsMove, Answers);
    } catch (const ETransferStopped&) {
      // Asked for: the copy in progress is gone and nothing more is done.
    } catch (const std::exception& e) {
      reportChanges();
      const std::int64_t done = TransferredEntries() - before;
      if (done == 0) throw;
      throw ETransferFailed(std::string(e.what()) + "\n" + HowFarItGot(done, IsMove));
    }
  }
  reportChanges();
}

namespace transfer {

void TransferDirectory(TTransferAnswers& A, std::string Src, std::string Dst, bool IsMove, int Mode) {
  Dst = dos::UpperDriveLetter(Dst);
  Src = dos::UpperDriveLetter(Src);
  const std::string operation = IsMove ? "Move" : "Copy";
  const std::string text = "Directory " + dos::ShownName(Src) + "\r(Including All Sub-Directories)?";
  if (!A.CopyMoveAll && !MayTransfer(A, operation, text, Mode)) return;
  if (!MayReplace(A, Src, Dst, Mode)) return;
  TransferHost().SetBusy(true);
  if (IsMove)
    MoveTree(Src, Dst);
  else
    CopyTree(Src, Dst);
}

void TransferFile(TTransferAnswers& A, std::string Src, std::string Dst, bool IsMove, int Mode) {
  std::string f = dos::UpperDriveLetter(Dst);
  if (DirectoryExists(f)) f = dos::JoinName(f, dos::NameOfPath(Src));
  Src = dos::UpperDriveLetter(Src);
  const std::string operation = IsMove ? "Move" : "Copy";
  if (!A.CopyMoveAll && !MayTransfer(A, operation, "File " + dos::ShownName(Src) + "?", Mode)) return;
  if (!MayReplace(A, Src, f, Mode)) return;
  TransferHost().SetBusy(true);
  if (IsMove)
    MoveFile(Src, Dst);
  else
    CopyFile(Src, Dst);
  CountTransferredEntry();
}

bool ReplaceDirectory(TTransferAnswers& A, const std::string& Dir, int Mode) {
  const auto warning = [&] {
    if (!ConfirmReplace() && !ConfirmDelete()) return int(vcl::mrOk);
    return TransferHost().Message("This will Delete all files in: " + dos::ShownName(Dir), vcl::mtWarning,
                                  vcl::mbOKCancel);
  };
  int r;
  if (A.ReplaceAll) {
    r = warning();
  } else {
    r = ConfirmReplace() ? Ask("Replace", "Directory " + dos::ShownName(Dir) + " ?", Mode) : int(vcl::mrAll);
    if (r == vcl::mrAll) A.ReplaceAll = true;
    if (!Agreed(r)) return false;
    r = warning();
  }
  if (r != vcl::mrOk) return false;
  TransferHost().SetBusy(true);
  DeleteTree(Dir);
  return true;
}

bool ReplaceFile(TTransferAnswers& A, const std::string& FileName, int Mode) {
  if (A.ReplaceAll) return true;
  const int r = ConfirmReplace() ? Ask("Replace", "File " + dos::ShownName(FileName) + "?", Mode) : int(vcl::mrAll);
  if (r == vcl::mrAll) A.ReplaceAll = true;
  return Agreed(r);
}

}  // namespace transfer

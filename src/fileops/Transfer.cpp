/*
 * Carries out drag and drop between icons. DragOver decides whether a target accepts the source
 * and shows it by cursor and picture; Drop settles copy or move, saves what it needs of the source
 * icon, and calls the target's transfer operation for each entry. Those operations ask to
 * transfer, then ask to replace, and only then call the routines that copy or move. The answers
 * are kept in the target's CopyMoveAll, ReplaceAll and Cancelled, which Drop clears at its start,
 * so they last for one drop. Directory updates are fired last.
 */
#include "fileops/Transfer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "fileops/FileCopy.h"
#include "fileops/Filehelp.h"
#include "fileops/YesToAll.h"
#include "icons/Fileicn2.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_box.h"
#include "settings/Prefs.h"

namespace {

using dos::PathKey;
using dos::SamePath;


// A drive's root is recognized by an empty Path and a colon as the second character of Names, as
// in "C:".
bool IsDriveEntry(const TFileIcon2& T) { return T.Path.empty() && T.Names.size() >= 2 && T.Names[1] == ':'; }

// The directory a directory icon stands for: Path and its one entry's name.
std::string IconDirectory(const TFileIcon2& T) { return T.Path + dos::EntryToName(T.Names); }

// Yes to all also agrees to the item being asked about.
bool Agreed(int r) { return r == vcl::mrOk || r == vcl::mrYes || r == vcl::mrAll; }

bool ConfirmCopyMove() { return Preferences().ConfirmCopyMove; }
bool ConfirmReplace() { return Preferences().ConfirmReplace; }
bool ConfirmDelete() { return Preferences().ConfirmDelete; }

// Questions come up while the hourglass is on, so the default cursor is set first. It is not put
// back here: the transfer functions set the hourglass again once all questions are answered.
int Ask(const std::string& Operation, const std::string& Text, int Mode, const QLabel* Picture) {
  vcl::Screen::SetCursor(vcl::crDefault);
  return AskConfirm(Operation, Text, Mode, Picture);
}

// The hourglass for the life of a scope, the default cursor after it, also
// when an error ends it.
struct HourGlass {
  HourGlass() { vcl::Screen::SetCursor(vcl::crHourGlass); }
  ~HourGlass() { vcl::Screen::SetCursor(vcl::crDefault); }
  // A copy's destructor would bring the default cursor back while the first object still needs the
  // hourglass.
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};

// Whether X may take Src's place: asks about replacing what is there. An
// entry that is Src itself, lies inside Src or holds Src is never deleted
// to make room (it would destroy what is being transferred).
bool MayReplace(TFileIcon2& T, const std::string& Src, const std::string& X, int Mode, const QLabel* Picture) {
  // This test has to come before any replacing, since ReplaceDirectory deletes X's whole tree
  // before it returns true.
  if (SameEntry(X, Src) || InsideTree(X, Src))
    throw dos::EInOutError(dos::deAccessDenied, "Cannot transfer " + dos::ShownName(Src) + " onto itself");
  if (DirectoryExists(X)) {
    if (InsideTree(Src, X))
      throw dos::EInOutError(dos::deAccessDenied, "Cannot replace directory " + dos::ShownName(X) + ": it holds " + dos::ShownName(Src));
    return T.ReplaceDirectory(X, Mode, Picture);
  }
  if (EntryExists(X)) return T.ReplaceFile(X, Mode, Picture);
  return true;
}

// Asks the copy or move question unless a Yes to all was given or the
// question is off; remembers Yes to all and Cancel in T.
bool MayTransfer(TFileIcon2& T, const std::string& Operation, const std::string& Text, int Mode,
                 const QLabel* Picture) {
  // A question that is switched off counts as Yes to all, so the remaining entries of the drop
  // skip this function. A No refuses just this entry, while Cancel also ends Drop's loop over the
  // selection.
  const int r = ConfirmCopyMove() ? Ask(Operation, Text, Mode, Picture) : int(vcl::mrAll);
  if (r == vcl::mrAll) T.CopyMoveAll = true;
  if (r == vcl::mrCancel) T.Cancelled = true;
  return Agreed(r);
}

void DragOver(TFileIcon2& T, QObject* Source, vcl::TDragState State, bool& Accept, bool onDrive) {
  const auto* S = qobject_cast<TFileIcon2*>(Source);
  if (!S || S->Kind == ikDrive || S->Kind == ikHome || IsInsideSource(*S, T) || IsSourceDirectory(*S, T) ||
      T.DriveType == 2) {
    Accept = false;
    return;
  }
  SetDragCursor(IsCopyDrop(*S, T), *S);
  Accept = true;
  // A drive needs the trailing backslash to mean its root: "C:" becomes "C:\".
  const std::string P = onDrive ? T.Names.substr(0, 2) + "\\" : IconDirectory(T);
  if (!DirectoryExists(P)) {
    // The drop stays accepted when the directory does not exist; only the ghost picture shows it.
    // The PictureKind test keeps the picture from being set again on each mouse move.
    if (T.PictureKind != TFileIcon2::piGhost) {
      T.SetPicture(TFileIcon2::PictureTable(TFileIcon2::piGhost));
      T.PictureKind = TFileIcon2::piGhost;
    }
    return;
  }
  T.PictureKind = 1;
  // The picture changes only at the edges of the icon: entering shows the open one, and a state
  // other than enter or move brings the closed one back.
  if (State == vcl::dsDragMove) return;
  const bool enter = State == vcl::dsDragEnter;
  int picture = enter ? TFileIcon2::piOpenDir : TFileIcon2::piDirectory;
  if (onDrive) {
    switch (T.DriveType) {
      case 0: picture = enter ? TFileIcon2::piOpenFloppy : TFileIcon2::piFloppy; break;
      case 3: picture = enter ? TFileIcon2::piOpenNetDrive : TFileIcon2::piNetDrive; break;
      default: picture = enter ? TFileIcon2::piOpenHDrive : TFileIcon2::piDrive; break;
    }
  }
  T.SetPicture(TFileIcon2::PictureTable(picture));
}

void Drop(TFileIcon2& T, QObject* Sender, QObject* Source, bool onDrive) {
  // Answers left from an earlier drop must not silence the questions of this one.
  T.CopyMoveAll = T.ReplaceAll = T.Cancelled = false;
  const auto* S = qobject_cast<TFileIcon2*>(Source);
  if (!S || S->Kind == ikDrive || S->Kind == ikHome) return;
  bool copy = IsCopyDrop(*S, T);
  if (qobject_cast<TFileIcon2*>(Sender)) {
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
    // Exactly one key held at the moment of the drop overrides the drop rules: Ctrl copies, Shift
    // moves. With both or neither, the choice made by IsCopyDrop stands.
    if (ctrl != shift) copy = ctrl;
  }
  const bool isMove = !copy;
  const std::string D = onDrive ? T.Names.substr(0, 1) + ":\\" : IconDirectory(T);
  const auto into = [&](const std::string& n) { return dos::JoinName(D, n); };

  // Messages are handled while files are copied: the icons may be rebuilt
  // or freed meanwhile, so what the drop needs of them is taken now.
  const std::string sPath = S->Path, sNames = S->Names;
  const IconKindType sKind = S->Kind;
  const int sNumSelect = S->NumSelect;
  // Both pointers turn null if their object is destroyed during the transfer, so the questions
  // then get a null picture and the later steps can tell that the target is gone.
  const QPointer<QLabel> picture(S->GetImage());
  const QPointer<TFileIcon2> target(&T);
  const bool targetIsFile = T.Kind == ikFile;
  // For a file target D is a file name, so the directory to refresh is the target's Path.
  const std::string report = targetIsFile ? T.Path : D;
  {
    HourGlass hourGlass;
    switch (sKind) {
      case ikDirectory: {
        const std::string n = dos::EntryToName(sNames);
        T.TransferDirectory(dos::JoinName(sPath, n), into(n), isMove, 0, picture.data());
        break;
      }
      case ikMultiple: {
        const std::optional<std::string> list = SafeStrNew(sNames);
        if (!list) return;  // after the low-memory warning nothing is transferred
        std::size_t cursor = 0;
        // The target is tested before T.Cancelled on purpose: once the icon is freed, T must not
        // be read.
        for (int i = 0; i < sNumSelect && target && !T.Cancelled; ++i) {
          std::string e;
          NextName(e, *list, cursor);
          if (e.empty()) continue;
          const std::string n = dos::EntryToName(e);
          if (e[0] == '[') {
            // The target can be one of the selected directories. With [A] and B.TXT selected and
            // dropped on A, A itself is passed over and B.TXT goes into it.
            if (!(!onDrive && IsSameDirectory(dos::JoinName(sPath, n), T)))
              T.TransferDirectory(dos::JoinName(sPath, n), into(n), isMove, 1, picture.data());
          } else {
            T.TransferFile(dos::JoinName(sPath, n), D, isMove, 1, picture.data());
          }
        }
        break;
      }
      default: {
        // Onto a file target the destination is a full file name, so the entry can get a new name;
        // otherwise it is the directory, and the entry keeps its name.
        const std::string dest = !onDrive && targetIsFile ? T.Path + dos::EntryToName(T.Names) : D;
        T.TransferFile(dos::JoinName(sPath, dos::EntryToName(sNames)), dest, isMove, 0, picture.data());
        break;
      }
    }
  }
  if (target) target->FireDirUpdate(report);
  // Only a move changes the source's directory. The target is tested again in case the first
  // update freed it.
  if (isMove && target) target->FireDirUpdate(sPath);
}

}  // namespace

bool IsCopyDrop(const TFileIcon2& S, const TFileIcon2& T) {
  // A drive icon has no Path, so its drive is read from Names.
  const int target = dos::DriveIndexOf(!T.Path.empty() ? T.Path : T.Names), source = dos::DriveIndexOf(S.Path);
  if (target == source) return S.LastShift.testFlag(Qt::ControlModifier);
  return !S.LastShift.testFlag(Qt::ShiftModifier);
}

bool IsSourceDirectory(const TFileIcon2& S, const TFileIcon2& T) {
  const std::string td = IsDriveEntry(T) ? T.Names.substr(0, 2) : IconDirectory(T);
  // S.Path ends in a backslash, so one is added before comparing: Path "C:\" with the entry WORK
  // becomes "C:\WORK\".
  return SamePath(td + "\\", S.Path);
}

bool IsSameDirectory(const std::string& P, const TFileIcon2& T) { return SamePath(P, IconDirectory(T)); }

bool IsInsideSource(const TFileIcon2& S, const TFileIcon2& T) {
  if (S.Kind != ikDirectory || (T.Kind != ikDirectory && T.Kind != ikDrive)) return false;
  if (T.Kind == ikDrive) return false;  // a drive's path is empty: nothing lies inside the source
  const std::string tp = PathKey(IconDirectory(T)), sp = PathKey(IconDirectory(S));
  if (sp.empty() || tp.find(sp) == std::string::npos) return false;
  const auto level = [](const std::string& p) { return std::count(p.begin(), p.end(), '\\'); };
  // When both icons sit at the same depth, only the same directory counts. C:\WORKOLD contains the
  // text C:\WORK, but both Paths have one backslash and the full names differ, so the answer is
  // false.
  if (level(T.Path) == level(S.Path)) return sp == tp;
  return true;
}

void SetDragCursor(bool Copy, const TFileIcon2& S) {
  const bool several = S.NumSelect >= 2;
  vcl::Drag::SetDragCursor(Copy ? (several ? 2 : 1) : (several ? 4 : 3));
}

void DirectoryDragOver(TFileIcon2& T, QObject*, QObject* Source, int, int, vcl::TDragState State, bool& Accept) {
  DragOver(T, Source, State, Accept, false);
}

void DriveDragOver(TFileIcon2& T, QObject*, QObject* Source, int, int, vcl::TDragState State, bool& Accept) {
  DragOver(T, Source, State, Accept, true);
}

void DropOnDirectory(TFileIcon2& T, QObject* Sender, QObject* Source, int, int) { Drop(T, Sender, Source, false); }

void DropOnDrive(TFileIcon2& T, QObject* Sender, QObject* Source, int, int) { Drop(T, Sender, Source, true); }

namespace transfer {

void TransferDirectory(TFileIcon2& T, std::string Src, std::string Dst, bool IsMove, int Mode, const QLabel* Picture) {
  Dst = dos::UpperDriveLetter(Dst);
  Src = dos::UpperDriveLetter(Src);
  const std::string operation = IsMove ? "Move" : "Copy";
  const std::string text = "Directory " + dos::ShownName(Src) + "\r(Including All Sub-Directories)?";
  if (!T.CopyMoveAll && !MayTransfer(T, operation, text, Mode, Picture)) return;
  // Yes to all for the transfer does not cover replacing, which is asked about separately.
  if (!MayReplace(T, Src, Dst, Mode, Picture)) return;
  vcl::Screen::SetCursor(vcl::crHourGlass);
  if (IsMove)
    MoveTree(Src, Dst);
  else
    CopyTree(Src, Dst);
}

void TransferFile(TFileIcon2& T, std::string Src, std::string Dst, bool IsMove, int Mode, const QLabel* Picture) {
  // f is the full name the file will get, needed for the replace question: Src A:\A.TXT and Dst
  // C:\WORK give C:\WORK\A.TXT. MoveFile and CopyFile receive Dst itself and work out the name
  // again through TransferDestination.
  std::string f = dos::UpperDriveLetter(Dst);
  if (DirectoryExists(f)) f = dos::JoinName(f, dos::NameOfPath(Src));
  Src = dos::UpperDriveLetter(Src);
  const std::string operation = IsMove ? "Move" : "Copy";
  if (!T.CopyMoveAll && !MayTransfer(T, operation, "File " + dos::ShownName(Src) + "?", Mode, Picture)) return;
  if (!MayReplace(T, Src, f, Mode, Picture)) return;
  vcl::Screen::SetCursor(vcl::crHourGlass);
  if (IsMove)
    MoveFile(Src, Dst);
  else
    CopyFile(Src, Dst);
}

bool ReplaceDirectory(TFileIcon2& T, const std::string& Dir, int Mode, const QLabel* Picture) {
  const auto warning = [&] {
    // The warning is left out only when both the replace and the delete confirmations are off.
    if (!ConfirmReplace() && !ConfirmDelete()) return int(vcl::mrOk);
    vcl::Screen::SetCursor(vcl::crDefault);
    return vcl::MessageDlg("This will Delete all files in: " + dos::ShownName(Dir), vcl::mtWarning, vcl::mbOKCancel, 0);
  };
  int r;
  // Yes to all skips the replace question but not the deletion warning, which still comes for each
  // directory.
  if (T.ReplaceAll) {
    r = warning();
  } else {
    r = ConfirmReplace() ? Ask("Replace", "Directory " + dos::ShownName(Dir) + " ?", Mode, Picture) : int(vcl::mrAll);
    if (r == vcl::mrAll) T.ReplaceAll = true;
    if (!Agreed(r)) return false;
    r = warning();
  }
  if (r != vcl::mrOk) return false;
  vcl::Screen::SetCursor(vcl::crHourGlass);
  // The old tree is deleted before the transfer because CopyTreeLevel and MoveTreeLevel begin by
  // making this directory.
  DeleteTree(Dir);
  return true;
}

bool ReplaceFile(TFileIcon2& T, const std::string& FileName, int Mode, const QLabel* Picture) {
  if (T.ReplaceAll) return true;
  const int r = ConfirmReplace() ? Ask("Replace", "File " + dos::ShownName(FileName) + "?", Mode, Picture) : int(vcl::mrAll);
  // ReplaceAll is shared with ReplaceDirectory, so a Yes to all given for a file also skips the
  // replace question for later directories of the same drop.
  if (r == vcl::mrAll) T.ReplaceAll = true;
  return Agreed(r);
}

}  // namespace transfer

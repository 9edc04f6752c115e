#pragma once
#include <functional>
#include <string>

#include "platform/vcl/drag_drop.h"
#include "fileops/icon_kinds.h"

class QLabel;

// The transfer engine behind drops on directory and drive icons and behind
// the Copy and Move commands. A transfer has a source (one file, one
// directory, or several entries of one directory) and a target (a
// directory, a drive's root, or for the commands a file name), each given
// as the plain values of the icon that stands for it. All of it runs on the
// user-interface thread; window messages are handled between the chunks of
// every file copied.

// One end of a transfer that a path names, as an icon holds it: a drive
// (its root), a directory, or a file (one that need not exist yet), with
// one entry selected. FullPath is an expanded DOS path without a trailing
// backslash, except that a drive alone may keep its root's.
TIconEntries TransferEndOf(const std::string& FullPath);

// The drop rules, plain functions of the two ends.
// Copy (true) or move: on one drive a move unless Ctrl is in the source's
// LastShift, across drives a copy unless Shift is.
bool IsCopyDrop(const TIconEntries& S, const TIconEntries& T);
// The entries would land in the directory that holds them.
bool IsSourceDirectory(const TIconEntries& S, const TIconEntries& T);
// P is the target's own directory.
bool IsSameDirectory(const std::string& P, const TIconEntries& T);
// The target lies inside the dragged directory (a textual test).
bool IsInsideSource(const TIconEntries& S, const TIconEntries& T);
// Shows drag cursor 1 (copy one), 2 (copy several), 3 (move one) or 4.
void SetDragCursor(bool Copy, const TIconEntries& S);

// Where a drop lands: a directory icon's directory, or a drive icon's root.
enum TDropPlace { dpDirectory, dpDrive };

// How a target icon looks while a drag is over it: as it is (its
// directory is there), drawn open (the drag entered), closed again (the
// drag left), or as the ghost (its directory or drive is gone).
enum TDropLook { dlAsItIs, dlOpen, dlClosed, dlGhost };
struct TDragOverAnswer {
  bool Accept = false;
  TDropLook Look = dlAsItIs;
};

// The drag-over rule of directory and drive targets: refuses drives, the
// Home icon, a drop into the dragged directory or where the entries already
// are, and CD-ROM targets; otherwise shows the copy or move cursor and
// tells how the target should look.
TDragOverAnswer DragOverTarget(const TIconEntries& S, const TIconEntries& T, TDropPlace Place,
                               vcl::TDragState State);

// A drop of S on T. KeysDecide: the drop comes from the pointer, so Ctrl or
// Shift held now (exactly one of them) decides copy or move; the Copy and
// Move commands pass false and S's LastShift decides. Picture is the
// source's picture for the questions (may go away meanwhile: it is
// watched). Answers are cleared, then hold the answers of this drop.
// DirUpdate receives every directory whose contents the transfer changed:
// also when an error or a stop ends it part-way, before the error goes on
// to the caller. A stop asked for while the transfer runs ends it at the
// next point where no partial file is left, without an error.
void DropOnTarget(const TIconEntries& S, const TIconEntries& T, TDropPlace Place, bool KeysDecide,
                  TTransferAnswers& Answers, const QLabel* Picture,
                  const std::function<void(const std::string& Dir)>& DirUpdate);

// The transfer operations of one drop. Mode is AskConfirm's TConfirmMode; Picture the
// source's picture for the questions; Answers the drop's remembered answers.
namespace transfer {
void TransferDirectory(TTransferAnswers& Answers, std::string Src, std::string Dst, bool IsMove, int Mode,
                       const QLabel* Picture);
void TransferFile(TTransferAnswers& Answers, std::string Src, std::string Dst, bool IsMove, int Mode,
                  const QLabel* Picture);
// True once Dir has been deleted and may be replaced.
bool ReplaceDirectory(TTransferAnswers& Answers, const std::string& Dir, int Mode, const QLabel* Picture);
// True when FileName may be overwritten.
bool ReplaceFile(TTransferAnswers& Answers, const std::string& FileName, int Mode, const QLabel* Picture);
}  // namespace transfer

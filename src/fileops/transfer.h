#pragma once
#include <functional>
#include <string>

#include "fileops/icon_kinds.h"
#include "fileops/transfer_engine.h"
#include "platform/vcl/drag_drop.h"

class QLabel;

// The window's side of the transfer engine (transfer_engine.h): the drag
// cursors, the drag-over rule, and drops, whose questions the window's
// confirmation dialog and message boxes ask. All of it runs on the
// user-interface thread; window messages are handled between the chunks of
// every file copied.

// Copy (true) or move: on one drive a move unless Ctrl is in the source's
// LastShift, across drives a copy unless Shift is.
bool IsCopyDrop(const TIconEntries& S, const TIconEntries& T);
// Shows drag cursor 1 (copy one), 2 (copy several), 3 (move one) or 4.
void SetDragCursor(bool Copy, const TIconEntries& S);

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

// A drop of S on T, carried out by TransferToTarget. KeysDecide: the drop
// comes from the pointer, so Ctrl or Shift held now (exactly one of them)
// decides copy or move; the Copy and Move commands pass false and S's
// LastShift decides. Picture is the source's picture for the questions (may
// go away meanwhile: it is watched). Answers and DirUpdate as
// TransferToTarget has them.
void DropOnTarget(const TIconEntries& S, const TIconEntries& T, TDropPlace Place, bool KeysDecide,
                  TTransferAnswers& Answers, const QLabel* Picture,
                  const std::function<void(const std::string& Dir)>& DirUpdate);

// Puts the window's host (its dialogs and boxes, window messages handled
// between chunks, the hourglass) in charge of the file operations for the
// rest of the program; the main window does it at start.
void InstallWindowTransferHost();

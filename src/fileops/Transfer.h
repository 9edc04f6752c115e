#pragma once
#include <string>

#include "platform/vcl/drag_drop.h"

class QLabel;
class QObject;
class QWidget;
class TFileIcon2;

// The transfer engine behind drops on directory and drive icons and behind
// the Copy and Move commands. A transfer has a source icon (one file, one
// directory, or several entries of one directory) and a target icon (a
// directory, a drive's root, or for the commands a file name). All of it
// runs on the user-interface thread; window messages are handled between
// the chunks of every file copied.

// The drop rules, plain functions of the two icons.
// Copy (true) or move: on one drive a move unless Ctrl is in the source's
// LastShift, across drives a copy unless Shift is.
bool IsCopyDrop(const TFileIcon2& S, const TFileIcon2& T);
// The entries would land in the directory that holds them.
bool IsSourceDirectory(const TFileIcon2& S, const TFileIcon2& T);
// P is the target's own directory.
bool IsSameDirectory(const std::string& P, const TFileIcon2& T);
// The target lies inside the dragged directory (a textual test).
bool IsInsideSource(const TFileIcon2& S, const TFileIcon2& T);
// Shows drag cursor 1 (copy one), 2 (copy several), 3 (move one) or 4.
void SetDragCursor(bool Copy, const TFileIcon2& S);

// The drag-over and drop handlers of directory and drive icons; T is the
// icon they belong to. Sender is the control dropped on (the icon itself),
// or the main window for the Copy and Move commands: then the keyboard is
// not consulted and the source's LastShift alone decides. Errors raised by
// a drop end it (no directory update) and reach the caller.
void DirectoryDragOver(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y, vcl::TDragState State,
                       bool& Accept);
void DriveDragOver(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y, vcl::TDragState State, bool& Accept);
void DropOnDirectory(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y);
void DropOnDrive(TFileIcon2& T, QObject* Sender, QObject* Source, int X, int Y);

// The bodies of the target icon's transfer operations (TFileIcon2's
// virtual ones call these). Mode 0 asks about one item, mode 1 about one of
// several; Picture is the source icon's picture for the questions. The
// answers a drop remembers are T's CopyMoveAll, ReplaceAll and Cancelled.
namespace transfer {
void TransferDirectory(TFileIcon2& T, std::string Src, std::string Dst, bool IsMove, int Mode, const QLabel* Picture);
void TransferFile(TFileIcon2& T, std::string Src, std::string Dst, bool IsMove, int Mode, const QLabel* Picture);
// True once Dir has been deleted and may be replaced.
bool ReplaceDirectory(TFileIcon2& T, const std::string& Dir, int Mode, const QLabel* Picture);
// True when FileName may be overwritten.
bool ReplaceFile(TFileIcon2& T, const std::string& FileName, int Mode, const QLabel* Picture);
}  // namespace transfer

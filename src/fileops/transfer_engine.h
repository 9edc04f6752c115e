#pragma once
#include <functional>
#include <string>

#include "fileops/entry_kinds.h"

// The transfer engine behind drops on directory and drive icons, the Copy
// and Move commands and hvtool's copy and move: no window system of its
// own. A transfer has a source (one file, one directory, or several
// entries of one directory) and a target (a directory, a drive's root, or
// for the commands a file name), each given as the plain values of the icon
// that stands for it. Its questions, warnings and progress go to the
// TransferHost() in charge (transfer_host.h); it runs on the calling
// thread, which the host lets handle window messages between the chunks of
// every file copied.

// One end of a transfer that a path names, as an icon holds it: a drive
// (its root), a directory, or a file (one that need not exist yet), with
// one entry selected. FullPath is an expanded DOS path without a trailing
// backslash, except that a drive alone may keep its root's.
TTransferEnd TransferEndOf(const std::string& FullPath);

// The directory a directory end stands for: its Path and its one entry's name.
std::string IconDirectory(const TTransferEnd& T);

// The drop rules, plain functions of the two ends.
// The entries would land in the directory that holds them.
bool IsSourceDirectory(const TTransferEnd& S, const TTransferEnd& T);
// P is the target's own directory.
bool IsSameDirectory(const std::string& P, const TTransferEnd& T);
// The target lies inside the dragged directory (a textual test).
bool IsInsideSource(const TTransferEnd& S, const TTransferEnd& T);

// Where a drop lands: a directory icon's directory, or a drive icon's root.
enum TDropPlace { dpDirectory, dpDrive };

// Copies (or, IsMove, moves) S to T as a drop there does, asking as it
// goes; a drive or the Home entry as source does nothing. Answers are
// cleared, then hold the answers of this transfer. It runs as a long
// operation ("copy" or "move"). DirUpdate receives every directory whose
// contents the transfer changed: also when an error or a stop ends it
// part-way, before the error goes on to the caller, whose message then
// says how many entries had been transferred. A stop asked for while the
// transfer runs ends it at the next point where no partial file is left,
// without an error.
void TransferToTarget(const TTransferEnd& S, const TTransferEnd& T, TDropPlace Place, bool IsMove,
                      TTransferAnswers& Answers, const std::function<void(const std::string& Dir)>& DirUpdate);

// The transfer operations of one drop. Mode is the confirmation's
// TConfirmMode (0 one item, 1 one of several); Answers the drop's
// remembered answers.
namespace transfer {
void TransferDirectory(TTransferAnswers& Answers, std::string Src, std::string Dst, bool IsMove, int Mode);
void TransferFile(TTransferAnswers& Answers, std::string Src, std::string Dst, bool IsMove, int Mode);
// True once Dir has been deleted and may be replaced.
bool ReplaceDirectory(TTransferAnswers& Answers, const std::string& Dir, int Mode);
// True when FileName may be overwritten.
bool ReplaceFile(TTransferAnswers& Answers, const std::string& FileName, int Mode);
}  // namespace transfer

#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/dos/dos_error.h"

// The per-file and per-tree operations of the transfer engine, on DOS
// paths, without a window system. They run on the calling thread (the
// window's user-interface thread) and let the TransferHost in charge handle
// pending window messages after every chunk of a copy. Failures raise the
// errors below or dos::EInOutError; the few that are only warned about
// (a directory that cannot be created, a move that could not copy all of a
// file) go to the host and the operation carries on.

// The class library's stream errors, with the messages the user sees.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {  // "Cannot open file %s"
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {  // "Cannot create file %s"
 public:
  using EStreamError::EStreamError;
};
class EFCantMove : public EStreamError {  // "Cannot move file %s"
 public:
  using EStreamError::EStreamError;
};

// Raised at a safe point of a copy once a stop of the running operation
// has been asked for (vcl::LongOperation::RequestStop, the main window
// closing, a signal under TStopOnSignals): the copy in progress is
// discarded, nothing partial stays.
class ETransferStopped : public std::runtime_error {
 public:
  ETransferStopped() : std::runtime_error("The transfer was stopped") {}
};
// The copy loop calls it after handling messages: raises ETransferStopped
// when a stop has been asked for, except while a file is overwritten in
// place (stopping then would destroy the old file; it is finished first).
void StopPoint();

// A running count of the entries the file and tree operations have
// transferred (each file, link and directory once it is whole at its
// destination): the transfer engine reads it around a drop to tell how far
// the drop got when an error ends it.
std::int64_t TransferredEntries();
void CountTransferredEntry();

// Where a copy or move of FileName to DestName lands: DestName expanded (a
// bare "D:" means its root), with FileName's own name added when it names
// a directory.
std::string TransferDestination(const std::string& FileName, const std::string& DestName);

// Copies a regular file's contents. The copy is new: the current time, no
// attributes. A file new at the destination is made at its name by an
// exclusive create, which never replaces anything (an entry found there
// then is a collision, and stays as it is), and removed again when the
// copy fails or is stopped, so a failure leaves no partial file. A copy
// that replaces an existing file is written under a scratch name beside it
// and takes its name only once it is complete, so a failure leaves the
// existing file as it was. (When the file system has no room for both, the
// existing file is overwritten in place, and only when the new one fits in
// its place: otherwise Disk full is raised and the old file kept.)
// Symbolic links are followed; devices, fifos and sockets are refused.
void CopyFile(const std::string& FileName, const std::string& DestName);

// Renames within a drive; otherwise copies and deletes the source once the
// copy holds all of it. A read-only file is not moved across drives
// (EFCantMove). A symbolic link is moved as a link.
void MoveFile(const std::string& FileName, const std::string& DestName);

// Tree operations, depth first in the file system's order, hidden and
// system entries included, walked with an explicit stack (no depth of tree
// can exhaust the program's own). They never descend through a symbolic
// link: copies and moves recreate the link, deletion removes it. Every
// entry's path is joined through dos::JoinName, so no name can reach
// outside the tree. A directory that cannot be read fails the operation
// with its DOS error. They leave the process's current directory at the
// parent of the tree.
void CopyTree(const std::string& Source, const std::string& Dest);
void MoveTree(const std::string& Source, const std::string& Dest);
void DeleteTree(const std::string& Path);
// The bytes of every file in the tree at Path (links counted, not followed).
std::int64_t TreeSize(const std::string& Path);

// Whether two DOS paths name the same entry: what the drive resolves them
// to (links followed on host drives, an 8.3 alias and its long name on
// floppies), never their text.
bool SameEntry(const std::string& A, const std::string& B);
// Whether Path lies strictly inside the directory Tree: one of the
// directories on its way up is Tree by SameEntry's test.
bool InsideTree(const std::string& Path, const std::string& Tree);

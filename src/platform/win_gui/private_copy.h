#pragma once
#include <optional>
#include <string>

namespace win {

// A document on a drive that has no path other programs can open (an image
// drive while it cannot be served through FUSE) opens as a copy: the file
// is copied through the drive layer into a private directory of the user
// ($XDG_RUNTIME_DIR/holmvale/copies, else ~/.cache/holmvale/copies, mode
// 0700) and the copy is handed to the program. When that program changes
// the copy (saved in place or by rename), the user is asked whether to
// write it back to the disk, and it is written through the drive layer if
// so. The first copy of a session says once that changes go back only when
// asked. Nothing when the file cannot be read or copied.
// `tellNow` false leaves the note for a later copy (a drag must not stop
// for a box).
std::optional<std::string> PrivateCopyFor(const std::string& dosPath, bool tellNow = true);

// The path another program opens a DOS file by: its own path where the
// drive has one (dos::DosSystem::PathForPrograms), else for a document (no
// program file, no directory) its private copy. Nothing when neither.
std::optional<std::string> PathOrCopyForPrograms(const std::string& dosPath, bool tellNow = true);

// Stops watching every copy (their files stay until the session ends).
void ForgetPrivateCopies();

}  // namespace win

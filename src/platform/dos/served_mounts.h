#pragma once
#include <optional>
#include <string>

#include "platform/dos/file_system.h"

namespace dos {

// The directories where the program's own FUSE server serves image drives
// (A:, B:, CD-ROM images) to other programs, by drive letter. The server
// sets a letter when its mount is up and clears it before taking it down;
// any thread may ask. Only other programs use these paths: the program
// itself reads its drives through the drive layer, never through its own
// mount (a request would wait on the thread that serves it).
void SetServedMount(char letter, const std::string& dir);
void ClearServedMount(char letter);
std::optional<std::string> ServedMount(char letter);

// The program's private directory for what it hands other programs:
// $XDG_RUNTIME_DIR/holmvale, else $XDG_CACHE_HOME (~/.cache)/holmvale;
// `runtime` tells which.
std::string PrivateHandOutDir(bool* runtime = nullptr);
// Makes a directory and its missing parents, the directory itself mode
// 0700 (also where it existed), for the user alone; whether it is one now.
bool MakePrivateDir(const std::string& path);

// The path of a drive path inside the letter's mount, when it is served.
std::optional<std::string> ServedPath(char letter, const RelPath& path);
// The drive letter and drive path of a host path inside a served mount.
std::optional<char> ServedDriveOf(const std::string& hostPath, RelPath& inside);

}  // namespace dos

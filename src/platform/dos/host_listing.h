#pragma once
#include <string>
#include <vector>

#include "platform/dos/file_system.h"

namespace dos {

// Every entry of the host directory hostDir but "." and "..", in the order
// the directory gives them, each with its DOS attributes and status
// (HostEntry) and named by its DOS name (DosNameOfHost). Raises the DOS
// error of a directory that cannot be opened, and of an entry whose status
// cannot be read (an entry removed meanwhile is simply left out).
//
// Each entry costs a status and an attribute query. In a large directory
// worker threads make them while the directory is still being read, block
// by block, so reading the names and querying them overlap; that is what
// lets a directory of a million entries list in a small part of the time
// the queries would take one after the other.
std::vector<DirEntry> ListHostDirectory(const std::string& hostDir);

}  // namespace dos

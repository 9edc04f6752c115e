#pragma once
// What the Properties window tells of a drive beyond its name: its file
// system, size and free space, and for an image drive the image file and
// (for a hard-disk image) the image's partitions that have no drive.
#include <cstdint>
#include <string>
#include <vector>

struct DriveFacts {
  std::string fileSystem;  // "FAT16", "ISO 9660"...; empty when unknown (host drives, nothing readable)
  bool ready = false;      // size and free space could be read
  std::int64_t totalBytes = 0, freeBytes = 0;
  std::string image;        // the image file or device; empty for host drives
  int partition = -1;       // hard-disk image drives: the partition's number (0: the whole image)
  // Hard-disk image drives: each partition of the image no drive serves
  // (Linux, NTFS, swap, an extended container's FAT partitions past Z:), as
  // "N: type name (content), size" for the user.
  std::vector<std::string> otherPartitions;
};

// The facts of drive `drive` (0 A:); nothing ready for no such drive.
DriveFacts FactsOfDrive(int drive);

// The facts as the lines the Properties window shows.
std::vector<std::string> DriveFactLines(const DriveFacts& facts);

#pragma once
// A copy or a format onto a whole disk as one change of that disk: begun
// before the first write, committed once the disk is complete, abandoned
// otherwise, so that a failed, stopped or killed operation never leaves a
// disk that looks whole (the floppy unit's replacement:
// bios::FloppyUnit::BeginReplace).
#include <cstdint>
#include <string>

#include "platform/bios/bios_status.h"
#include "platform/bios/image_replace.h"

namespace bios {
class FloppyUnit;
}

class TDiskReplacement {
 public:
  TDiskReplacement(std::uint8_t drive, bios::ReplaceSeed seed);
  // Abandons a replacement that was begun and not committed.
  ~TDiskReplacement();
  TDiskReplacement(const TDiskReplacement&) = delete;
  TDiskReplacement& operator=(const TDiskReplacement&) = delete;

  // Begins on the disk now in the drive; kOk when it has begun already.
  // Else the unit's status: kWriteProtected, kTimeout (no disk, no such
  // drive), kControllerFailure (no scratch image could be made).
  std::uint8_t Begin();
  // Whether the drive holds the disk it began on (true before it begins).
  bool HoldsDisk() const;
  // Puts the written disk in the old one's place; kOk, or the unit's
  // status with the replacement still open.
  std::uint8_t Commit();

 private:
  bios::FloppyUnit* unit_;
  bios::ReplaceSeed seed_;
  bool open_ = false;
};

// The sentence a failure message about the disk in `drive` ends with, for
// a copy or format that has not been committed: `disk` ("The destination
// disk") + " was left unchanged.", or, written in place and begun,
// " was left unformatted.".
std::string DiskLeftSentence(std::uint8_t drive, const std::string& disk);

// A message of the disk code with that sentence on a line of its own.
std::string WithDiskLeftSentence(const std::string& message, std::uint8_t drive, const std::string& disk);

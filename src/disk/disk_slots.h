#pragma once
// The image drives' slots: disk image files inserted into and ejected
// from A: and B:, hard-disk and CD-ROM images put into their drives, kept
// in the drive table file so the choice survives a restart.
#include <string>
#include <vector>

#include "platform/bios/floppy_formats.h"

// Creates a blank, zero-filled image of the format's capacity at a path
// where nothing exists yet; an existing file is left alone. Returns what
// went wrong, empty on success.
std::string CreateBlankImage(const std::string& hostPath, const bios::FloppyFormat& format);

// Why a file cannot be a floppy disk image, empty when it can: a regular
// file that is empty (a blank disk), has the size of a standard format, or
// begins with a boot sector DOS accepts. Anything else (a text file, a file
// a link leads to elsewhere) is refused, so that no format or copy ever
// overwrites a file that was never a disk.
std::string ImageProblem(const std::string& hostPath);

// Inserts the image file into floppy drive `drive` (0 A:, 1 B:): a name
// that does not exist yet becomes a blank image of the drive's own
// capacity, ready to be formatted. The drive table file is updated. Returns
// what went wrong (the drive keeps its old disk then), empty on success.
std::string InsertDiskImage(int drive, const std::string& hostPath);
// Puts another image into an image drive that is no floppy: for a drive
// of a hard-disk image line (any of its partitions' drives), the disk
// image whose FAT partitions then take the line's drives; for a CD-ROM
// drive on a disc image, another ISO 9660 image. The image must exist
// and be readable as such. The drive table file is updated. Returns what
// went wrong (the drives keep their old image then), empty on success.
//
// `drive` may also be NewImageDriveLetter's: the image then becomes a new
// drive there (a CD-ROM drive for an ISO 9660 image, else a hard-disk
// image line from that letter on), kept in the drive table file.
std::string InsertOtherImage(int drive, const std::string& hostPath);
// The letter a new image drive takes: the first from D: on that no drive
// has; 0 when every letter is taken.
char NewImageDriveLetter();
// Leaves the drive empty and updates the drive table file.
void EjectDisk(int drive);
// The image in the drive, empty when there is none (for a partition's
// drive: the disk image).
std::string InsertedImage(int drive);

// The drives an image may be inserted into, in letter order: the floppy
// drives, the first drive of each hard-disk image line (the drive that
// stands for the line) and the CD-ROM drives on disc images.
std::vector<char> ImageDriveLetters();

// The letters of the floppy drives, in letter order: the removable drives
// the disk commands offer (removable host media have no BIOS unit behind
// them, so they cannot be copied or formatted track by track).
std::vector<char> FloppyDriveLetters();

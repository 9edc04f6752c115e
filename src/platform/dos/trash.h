#pragma once
#include <string>

namespace dos {

// Where a Delete of an entry may send it instead of destroying it: the
// desktop's trash (the freedesktop trash, through GIO, which also finds the
// trash directories of other mounted volumes).
enum class TrashPlace {
  Trash,            // a host drive whose volume has a trash
  NoTrashOnDrive,   // a floppy, disk-image or CD-ROM image drive: files there have no trash
  NoTrashOnVolume,  // a host drive whose volume offers no trash (or cannot be written)
};

// The place for the entry at a DOS path; an entry that cannot be found
// counts as having no trash on its drive or volume.
TrashPlace TrashFor(const std::string& path);

// Moves the entry (a file or a whole tree) at a DOS path of a host drive
// to the trash. Raises EInOutError with the reason when it stays where it
// is: deAccessDenied for a read-only entry (DOS deletes no read-only file),
// otherwise GIO's message (no trash on the volume, permissions, gone).
void MoveToTrash(const std::string& path);

}  // namespace dos

#pragma once
// The plain values the file operations work on, without a window system:
// what a selection or an icon stands for, the kinds of drive, one end of a
// transfer, and the answers a drop remembers. icon_kinds.h adds what the
// panels and icons need on top.
#include <cstdint>
#include <string>

// What a selection (or an icon) stands for.
enum IconKindType : std::uint8_t { ikDrive, ikDirectory, ikFile, ikHome, ikMultiple, ikBlank };

// What kind of drive entries are on, as the icons and the transfer engine
// tell drives apart.
enum TDriveKind : std::uint8_t { dkRemovable, dkFixed, dkCDROM, dkNetwork };

// The drive kind of drive number Drive (0 for A:): a CD-ROM by the CD-ROM
// test, the others by the drive type Windows reports (an unknown drive
// counts as fixed). The one place a drive's type becomes a kind.
TDriveKind DriveKindOf(int Drive);
// The drive kind of the drive a DOS path (or a drive text such as C:) is on.
TDriveKind DriveKindOfPath(const std::string& Path);

// The one choice of a drive's picture by its kind: each picture set (the
// icons' table, the drive list's bitmaps) passes its four pictures.
template <class Picture>
const Picture& ByDriveKind(TDriveKind Kind, const Picture& Removable, const Picture& Fixed, const Picture& CDROM,
                           const Picture& Network) {
  switch (Kind) {
    case dkRemovable: return Removable;
    case dkCDROM: return CDROM;
    case dkNetwork: return Network;
    case dkFixed: break;
  }
  return Fixed;
}

// One end of a transfer as plain values: the source or the target, the
// subject of the Properties window. Path is the directory holding the
// entries with its trailing backslash (empty for a drive); Names the names
// list (a drive: its two characters such as C:).
struct TTransferEnd {
  std::string Path;
  std::string Names;
  int NumSelect = 0;
  IconKindType Kind = ikBlank;
  TDriveKind DriveKind = dkFixed;
};

// The answers one drop remembers: Yes to all to a copy or move question,
// Yes to all to a replace question, Cancel to a copy or move question.
// Cleared when a drop starts.
struct TTransferAnswers {
  bool CopyMoveAll = false;
  bool ReplaceAll = false;
  bool Cancelled = false;
};

#pragma once
// The types the panels, the icons and the file operations share: what a
// selection or an icon stands for, the kinds of drive, the plain values a
// transfer needs of its two ends, and the events the panels raise. It lives
// with the file operations, the lowest of the parts that use it; nothing
// here knows a panel or an icon.
#include <QObject>
#include <cstdint>
#include <functional>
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

// What an icon stands for, as plain values: the source and the target of a
// transfer, the subject of the Properties window. Path is the directory
// holding the entries with its trailing backslash (empty for a drive);
// Names the names list (a drive: its two characters such as C:); LastShift
// the shift state of the last mouse event on the icon.
struct TIconEntries {
  std::string Path;
  std::string Names;
  int NumSelect = 0;
  IconKindType Kind = ikBlank;
  TDriveKind DriveKind = dkFixed;
  Qt::KeyboardModifiers LastShift;
};

// The answers one drop remembers: Yes to all to a copy or move question,
// Yes to all to a replace question, Cancel to a copy or move question.
// Cleared when a drop starts.
struct TTransferAnswers {
  bool CopyMoveAll = false;
  bool ReplaceAll = false;
  bool Cancelled = false;
};

// Events the panels raise. Senders are borrowed; handlers copy what they keep.
using TIconClickEvent =
    std::function<void(QObject* Sender, const std::string& Path, const std::string& Selected)>;
using TDirUpdateEvent = std::function<void(QObject* Sender, const std::string& UpdateDir)>;
using TGrowEvent = std::function<void(QObject* Owner, int GrowPos)>;
using TIconRemovedEvent = std::function<void(QObject* Sender)>;
// The browse panel's report of a new selection: the directory with a
// trailing backslash (the drive text for a drive), the names list, the
// count, the columns scrolled out to the left, the kind, and the column
// that holds the selection (1 the drive list).
using TMyNewPathEvent = std::function<void(const std::string& NewPathName, const std::string& MultiString,
                                           int NumSelect, int newLeft, IconKindType SelectType, int PathLength)>;
using TBrowseListDblClickEvent = std::function<void()>;

// The scroll bar's codes, in the class library's order.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(QObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

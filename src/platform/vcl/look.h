#pragma once
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QApplication;

class QComboBox;

namespace vcl {

// The classic desktop look: the "Windows" widget style, a silver palette,
// and the program's fonts by their old names mapped to what the host has.
void ApplyClassicLook(QApplication& app);

inline QColor clSilver() { return QColor(192, 192, 192); }
inline QColor clNavy() { return QColor(0, 0, 128); }

// "System" bold 13 pixels: the main window's and the browse lists' font.
QFont SystemFont();
// "MS Sans Serif" 8 points: the status bar's font.
QFont SansSerifFont(int points = 8);
// The dialogs' font: bold "MS Sans Serif", 8 points, or the given pixel size.
QFont DialogFont(int pixels = 0);
// "Arial" at the given point size: the details columns' font.
QFont ArialFont(int points);
// Gives a combo box's drop-down list the combo's own font (styles draw
// the list in the menu font otherwise).
void PopupInComboFont(QComboBox& combo);

// Stock pictures: the desktop icon theme's picture by its freedesktop name
// when the theme has one, else a picture drawn for this program, so the
// window looks right with no theme installed.
enum class Picture {
  Folder,
  OpenFolder,
  Executable,
  Unknown,
  HardDisk,
  Floppy,
  CDROM,
  NetDrive,
  Home,
  Multiple,
  Dimple,     // the resizer's grip, 32 x 10
  Arrow,      // the entry arrow, 10 x 10
  Program,    // the program's own icon
};
QPixmap StockPixmap(Picture picture, int size);
// An icon drawn size x size pixels: an icon that has only smaller pictures
// (a theme with 16-pixel ones) is scaled up rather than drawn small in the
// middle of the place.
QPixmap IconPixmap(const QIcon& icon, int size);
// The fallback picture alone (tests, and themes without the name).
QPixmap DrawnPixmap(Picture picture, int size);
QIcon ProgramIcon();

// The drag cursors drawn for this program: copy or move, one or several.
QCursor DragCursor(bool move, bool several);

}  // namespace vcl

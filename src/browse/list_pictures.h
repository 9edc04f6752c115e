#pragma once
#include <QPixmap>

// The pictures the browse panel hands to the lists and their painters: the
// four drive kinds and the arrow that marks entries which open a further
// column.
void SetDriveBitmaps(const QPixmap& floppy, const QPixmap& hardDisk, const QPixmap& cdrom, const QPixmap& netDrive,
                     const QPixmap& arrow);
const QPixmap& FloppyBitmap();
const QPixmap& HardDiskBitmap();
const QPixmap& CDROMBitmap();
const QPixmap& NetDriveBitmap();
const QPixmap& ArrowBitmap();

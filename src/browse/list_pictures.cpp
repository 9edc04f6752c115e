/*
 * Holds one set of pictures shared by the whole program, filled in a single call; before that call
 * the getters return null pixmaps.
 */
#include "browse/list_pictures.h"

namespace {

struct DriveBitmaps {
  QPixmap floppy, hardDisk, cdrom, netDrive, arrow;
};

// Built on first use; assigning new pictures changes what references handed out earlier show.
DriveBitmaps& Bitmaps() {
  static DriveBitmaps b;
  return b;
}

}  // namespace

void SetDriveBitmaps(const QPixmap& floppy, const QPixmap& hardDisk, const QPixmap& cdrom, const QPixmap& netDrive,
                     const QPixmap& arrow) {
  Bitmaps() = {floppy, hardDisk, cdrom, netDrive, arrow};
}
const QPixmap& FloppyBitmap() { return Bitmaps().floppy; }
const QPixmap& HardDiskBitmap() { return Bitmaps().hardDisk; }
const QPixmap& CDROMBitmap() { return Bitmaps().cdrom; }
const QPixmap& NetDriveBitmap() { return Bitmaps().netDrive; }
const QPixmap& ArrowBitmap() { return Bitmaps().arrow; }

#pragma once
// Icon pictures told apart by colour, so a test can say which one an icon shows.
#include <QColor>
#include <QPixmap>
#include <array>

#include "icons/file_icon.h"

namespace hvtest {

inline void InstallPictureTable() {
  std::array<QPixmap, TFileIcon2::kPictures> table;
  for (int i = 0; i < TFileIcon2::kPictures; ++i) {
    table[std::size_t(i)] = QPixmap(32, 32);
    table[std::size_t(i)].fill(QColor::fromHsv(i * 24, 255, 255));
  }
  TFileIcon2::SetPictureTable(table);
}

inline bool Shows(const TFileIcon2& icon, int index) {
  return icon.Picture().cacheKey() == TFileIcon2::PictureTable(index).cacheKey();
}

}  // namespace hvtest

// TextPixelWidth: the one helper of file_helpers.h that measures with Qt.
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "fileops/file_helpers.h"
#include "platform/vcl/qt_strings.h"

int TextPixelWidth(const std::string& Text, const QFont& Font) {
  const QFontMetrics metrics(Font);
  int width = 0;
  for (const QChar c : vcl::ToQ(Text)) width += metrics.horizontalAdvance(c);
  return width;
}

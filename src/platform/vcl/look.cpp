/*
 * Sets the application's style, palette and font, and supplies the pictures, icons and cursors
 * that go with them. StockPixmap looks in its cache, then in the desktop's icon theme through
 * IconPixmap, and falls back on DrawnPixmap, which paints the picture itself. The painting helpers
 * work on a 16 x 16 grid that DrawPicture scales to the size asked for. The StockPixmap cache is
 * the one piece of state that changes between calls. Fonts and pixmaps here need the QApplication
 * to exist first.
 */
#include "platform/vcl/look.h"

#include <QStyle>
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>
#include <map>

namespace vcl {

namespace {

// An empty name means the picture has no theme counterpart (Multiple, Dimple, Arrow, Program),
// which sends StockPixmap straight to the drawn one.
QString ThemeName(Picture picture) {
  switch (picture) {
    case Picture::Folder: return "folder";
    case Picture::OpenFolder: return "folder-open";
    case Picture::Executable: return "application-x-executable";
    case Picture::Unknown: return "text-x-generic";
    case Picture::HardDisk: return "drive-harddisk";
    case Picture::Floppy: return "media-floppy";
    case Picture::CDROM: return "media-optical";
    case Picture::NetDrive: return "network-server";
    case Picture::Home: return "user-home";
    default: return {};
  }
}

const QColor kYellow(255, 255, 0), kDarkYellow(128, 128, 0), kGrey(128, 128, 128), kWhite(255, 255, 255),
    kBlack(0, 0, 0), kNavy(0, 0, 128), kTeal(0, 128, 128), kRed(255, 0, 0), kGreen(0, 255, 0);

// Coordinates are grid units, so the painter must already carry DrawPicture's scale. The back with
// its tab goes first because the yellow front has to cover its lower part; open only changes that
// front from a rectangle to a slanted flap.
void DrawFolder(QPainter& p, double s, bool open) {
  p.setPen(QPen(kBlack, s / 16.0));
  p.setBrush(kDarkYellow);
  QPolygonF back{{1, 4}, {6, 4}, {7, 3}, {15, 3}, {15, 13}, {1, 13}};
  p.drawPolygon(back);
  p.setBrush(kYellow);
  if (open)
    p.drawPolygon(QPolygonF{{1, 13}, {3.5, 7}, {15.5, 7}, {13, 13}});
  else
    p.drawRect(QRectF(1, 6, 14, 7));
}

void DrawPage(QPainter& p, double s) {
  p.setPen(QPen(kBlack, s / 16.0));
  p.setBrush(kWhite);
  p.drawPolygon(QPolygonF{{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
  p.drawPolyline(QPolygonF{{10, 1}, {10, 4}, {13, 4}});
}

// Kinds without a case of their own get the hard disk.
void DrawDrive(QPainter& p, double s, Picture kind) {
  p.setPen(QPen(kBlack, s / 16.0));
  switch (kind) {
    case Picture::Floppy:
      p.setBrush(QColor(64, 64, 64));
      p.drawRect(QRectF(2, 2, 12, 12));
      p.setBrush(kGrey.lighter(150));
      p.drawRect(QRectF(5, 2, 6, 4));
      p.setBrush(kWhite);
      p.drawRect(QRectF(4, 9, 8, 5));
      break;
    case Picture::CDROM: {
      p.setBrush(QColor(220, 220, 220));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(kTeal.lighter(170));
      // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock: this
      // wedge starts at 30 degrees and spans 60, ending at the top. The hub is drawn after it to
      // cover its point.
      p.drawPie(QRectF(1.5, 1.5, 13, 13), 30 * 16, 60 * 16);
      p.setBrush(kWhite);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
    }
    case Picture::NetDrive:
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(1.5, 3.5, 13, 6));
      p.setBrush(kGreen);
      p.drawRect(QRectF(11, 5.5, 2, 2));
      p.drawLine(QPointF(8, 9.5), QPointF(8, 13));
      p.drawLine(QPointF(2, 13.5), QPointF(14, 13.5));
      break;
    default:
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(1.5, 5.5, 13, 6));
      p.setBrush(kGreen);
      p.drawRect(QRectF(11, 8, 2, 1.5));
      p.setPen(QPen(kGrey, s / 16.0));
      p.drawLine(QPointF(3, 8.5), QPointF(9, 8.5));
      break;
  }
}

// Leaves the painter scaled, so each call needs a fresh painter or a save and restore around it.
// At size 32 the scale is 2 and grid point (8, 8) lands on pixel (16, 16). Up to 16 pixels,
// smoothing stays off to keep the edges hard.
void DrawPicture(QPainter& p, Picture picture, int size) {
  const double s = size;
  p.setRenderHint(QPainter::Antialiasing, size > 16);
  p.scale(s / 16.0, s / 16.0);
  switch (picture) {
    case Picture::Folder: DrawFolder(p, s, false); break;
    case Picture::OpenFolder: DrawFolder(p, s, true); break;
    case Picture::Executable:
      p.setPen(QPen(kBlack, s / 16.0));
      p.setBrush(kWhite);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.setBrush(kNavy);
      p.drawRect(QRectF(1.5, 2.5, 13, 3));
      break;
    case Picture::Unknown: DrawPage(p, s); break;
    case Picture::Multiple:
      // The two shifts add up: the first page sits 1.5 units up and left, the second 1.5 down and
      // right, partly covering the first.
      p.translate(-1.5, -1.5);
      DrawPage(p, s);
      p.translate(3, 3);
      DrawPage(p, s);
      break;
    case Picture::HardDisk:
    case Picture::Floppy:
    case Picture::CDROM:
    case Picture::NetDrive: DrawDrive(p, s, picture); break;
    case Picture::Home:
      p.setPen(QPen(kBlack, s / 16.0));
      p.setBrush(kWhite);
      p.drawPolygon(QPolygonF{{3, 8}, {13, 8}, {13, 15}, {3, 15}});
      p.setBrush(kRed);
      p.drawPolygon(QPolygonF{{1, 8.5}, {8, 1.5}, {15, 8.5}});
      p.setBrush(kNavy);
      p.drawRect(QRectF(7, 11, 2.5, 4));
      break;
    case Picture::Program:
      p.setPen(QPen(kBlack, s / 16.0));
      p.setBrush(kWhite);
      p.drawRect(QRectF(0.5, 1.5, 15, 13));
      p.setBrush(kNavy);
      p.drawRect(QRectF(0.5, 1.5, 15, 3));
      // At 0.6 scale the folder spans 4.6 to 13 across and 6.8 to 12.8 down, inside the frame and
      // below the title bar, which ends at 4.5.
      p.save();
      p.translate(4, 5);
      p.scale(0.6, 0.6);
      DrawFolder(p, s, false);
      p.restore();
      break;
    default: break;
  }
}

}  // namespace

void ApplyClassicLook(QApplication& app) {
  // The factory returns null for a style it doesn't have; the current style then stays. The
  // palette is read afterwards so that it starts from whichever style is in force.
  if (QStyle* style = QStyleFactory::create("Windows")) app.setStyle(style);
  QPalette pal = app.style()->standardPalette();
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::Window, clSilver()},        {QPalette::Button, clSilver()},
      {QPalette::Base, kWhite},              {QPalette::Highlight, kNavy},
      {QPalette::HighlightedText, kWhite},   {QPalette::WindowText, kBlack},
      {QPalette::ButtonText, kBlack},        {QPalette::Text, kBlack},
  };
  // Inactive gets the same colours as Active, so a window doesn't change its look when it loses
  // the focus.
  for (const auto& [role, color] : roles) {
    pal.setColor(QPalette::Active, role, color);
    pal.setColor(QPalette::Inactive, role, color);
  }
  pal.setColor(QPalette::Disabled, QPalette::Window, clSilver());
  pal.setColor(QPalette::Disabled, QPalette::Button, clSilver());
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    pal.setColor(QPalette::Disabled, role, kGrey);
  // The Windows style etches disabled text with a copy in the Light colour behind the grey.
  pal.setColor(QPalette::Disabled, QPalette::Light, kWhite);
  app.setPalette(pal);
  QFont f = SansSerifFont(9);
  app.setFont(f);
}

QFont SystemFont() {
  QFont f(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  f.setPixelSize(13);
  f.setBold(true);
  return f;
}

QFont SansSerifFont(int points) {
  QFont f(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  f.setPointSize(points);
  f.setWeight(QFont::Normal);
  return f;
}

// A font holds either a point or a pixel size, so a positive pixels replaces the 8 points; zero or
// less keeps them.
QFont DialogFont(int pixels) {
  QFont f = SansSerifFont(8);
  if (pixels > 0) f.setPixelSize(pixels);
  f.setBold(true);
  return f;
}

QFont ArialFont(int points) {
  QFont f("Arial");
  f.setStyleHint(QFont::SansSerif);
  f.setPointSize(points);
  f.setWeight(QFont::Normal);
  return f;
}

// Arrow and Dimple have fixed dimensions and ignore size. Every pixmap is filled with transparency
// first, since a new one has undefined contents.
QPixmap DrawnPixmap(Picture picture, int size) {
  if (picture == Picture::Arrow) {
    QPixmap pm(10, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlack);
    p.drawPolygon(QPolygon{{3, 1}, {7, 5}, {3, 9}});
    return pm;
  }
  if (picture == Picture::Dimple) {
    QPixmap pm(32, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Seven ridges, at x = 2, 6, ... 26, each a white line with a grey one to its right.
    for (int x = 2; x < 30; x += 4) {
      p.setPen(kWhite);
      p.drawLine(x, 2, x, 7);
      p.setPen(kGrey);
      p.drawLine(x + 1, 2, x + 1, 7);
    }
    return pm;
  }
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  DrawPicture(p, picture, size);
  return pm;
}

QPixmap IconPixmap(const QIcon& icon, int size) {
  QPixmap pm = icon.pixmap(size, size);
  if (pm.isNull()) return pm;
  const QSize drawn = pm.deviceIndependentSize().toSize();
  // Scales up only when both sides fall short, so a 32 x 20 picture asked for at 32 stays as it
  // is. The target is in device pixels: size 32 at ratio 2 gives 64 x 64.
  if (drawn.width() < size && drawn.height() < size)
    pm = pm.scaled(QSize(size, size) * pm.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return pm;
}

QPixmap StockPixmap(Picture picture, int size) {
  static QHash<quint64, QPixmap> cache;
  // The picture fills the upper 32 bits and the size the lower, so each pair has its own key.
  // Entries are never dropped: a picture keeps the look of its first request.
  const quint64 key = quint64(picture) << 32 | quint64(size);
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QPixmap pm;
  const QString name = ThemeName(picture);
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) pm = IconPixmap(QIcon::fromTheme(name), size);
  // Covers both a missing theme name and a theme icon that yielded no pixmap.
  if (pm.isNull()) pm = DrawnPixmap(picture, size);
  cache.insert(key, pm);
  return pm;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int s : {16, 32, 48}) icon.addPixmap(DrawnPixmap(Picture::Program, s));
  return icon;
}

QCursor DragCursor(bool move, bool several) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The arrow.
  p.setPen(QPen(kBlack, 1));
  p.setBrush(kWhite);
  p.drawPolygon(QPolygonF{{0.5, 0.5}, {0.5, 15}, {4, 11.5}, {6.5, 17}, {9, 16}, {6.5, 10.5}, {11, 10.5}});
  // The document (or two) it carries.
  p.translate(10, 14);
  const int pages = several ? 2 : 1;
  // Counts down so the rear page, offset by 3.5, is drawn first and the front one overlaps it.
  for (int i = pages - 1; i >= 0; --i) {
    QRectF r(i * 3.5 + 0.5, i * 3.5 + 0.5, 10, 12);
    p.setBrush(kWhite);
    p.drawRect(r);
  }
  if (!move) {
    // The plus of a copy.
    p.setBrush(kWhite);
    p.drawRect(QRectF(11.5, 9.5, 8, 8));
    p.drawLine(QPointF(15.5, 11), QPointF(15.5, 16));
    p.drawLine(QPointF(13, 13.5), QPointF(18, 13.5));
  }
  // Painting must end before the cursor takes the pixmap. The hot spot (0, 0) is the arrow's tip.
  p.end();
  return QCursor(pm, 0, 0);
}

// The class name is compared exactly, so a second call finds the plain delegate in place and adds
// no other. The combo's font is read at the call; set it beforehand.
void PopupInComboFont(QComboBox& combo) {
  // The style's menu-like delegate takes the menu font; a plain delegate
  // draws the list's rows in the view's font, which is the combo's.
  if (qstrcmp(combo.itemDelegate()->metaObject()->className(), "QStyledItemDelegate") != 0)
    combo.setItemDelegate(new QStyledItemDelegate(&combo));
  combo.view()->setFont(combo.font());
}

}  // namespace vcl

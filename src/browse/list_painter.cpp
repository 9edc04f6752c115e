/*
 * Paints the rows of the file list and the drive list and builds the date, time and font of the
 * details view. For a file row, the column ends come from DetailsColumns, NameRoom derives from
 * them the space left for the name, and ShownName cuts the name to that space. Painting and the
 * tooltip both go through ShownName, so the tooltip's idea of a cut name follows what is drawn.
 * Model and look are held by reference and read anew at each paint, so a changed setting needs
 * only a repaint.
 */
#include "browse/list_painter.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QLocale>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "browse/file_list_model.h"
#include "browse/list_pictures.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/packed_time.h"
#include "platform/vcl/look.h"

namespace {

// Fills the item with the selection colours the list box uses and sets the
// pen for the text; draws the caret's focus rectangle.
void FillItem(QPainter* p, const QStyleOptionViewItem& option, const QColor& background) {
  const bool selected = option.state & QStyle::State_Selected;
  p->fillRect(option.rect, selected ? option.palette.color(QPalette::Highlight) : background);
  p->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black));
}

// The dots are white on a selected row and black otherwise, so that they stand out from the fill
// FillItem has put down.
void DrawFocus(QPainter* p, const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_HasFocus)) return;
  QPen pen(option.state & QStyle::State_Selected ? Qt::white : Qt::black, 1, Qt::DotLine);
  p->save();
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  // A one-pixel pen draws the right and bottom edges of drawRect one pixel outside the rectangle;
  // taking one off width and height keeps the frame inside the row.
  p->drawRect(option.rect.adjusted(0, 0, -1, -1));
  p->restore();
}

QPixmap GlyphPixmap(TGlyphKind kind) {
  switch (kind) {
    case TGlyphKind::gkFolder: return vcl::StockPixmap(vcl::Picture::Folder, 16);
    case TGlyphKind::gkExecutable: return vcl::StockPixmap(vcl::Picture::Executable, 16);
    case TGlyphKind::gkUnknown: return vcl::StockPixmap(vcl::Picture::Unknown, 16);
    default: return {};
  }
}

// The text box reaches 200 pixels left of rightX, so a column ending at 272 is laid out between 72
// and 272 and only its right edge matters.
void DrawRightAligned(QPainter* p, const QString& text, int rightX, int top, int height) {
  p->drawText(QRect(rightX - 200, top, 200, height), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The list's own font (the option's when painted without a list).
const QFont& ListFont(const QStyleOptionViewItem& option) {
  return option.widget ? option.widget->font() : option.font;
}

// The arrow in the colour of the entry's text, so it shows on the selection too.
QPixmap ArrowFor(const QStyleOptionViewItem& option) {
  const QPixmap& arrow = ArrowBitmap();
  if (!(option.state & QStyle::State_Selected)) return arrow;
  // The tint goes into a transparent copy, because ArrowBitmap gives a reference to the picture
  // all rows share.
  QPixmap tinted(arrow.size());
  tinted.fill(Qt::transparent);
  QPainter p(&tinted);
  p.drawPixmap(0, 0, arrow);
  // SourceIn keeps the transparency of the arrow already drawn and takes only the colour from the
  // fill, so the area around the arrow stays clear.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), option.palette.color(QPalette::HighlightedText));
  return tinted;
}

int ItemHeight(const QFont& font, int pictureHeight) {
  const int text = QFontMetrics(font).height();
  return std::max(text, pictureHeight);
}

}  // namespace

QString DetailsDate(unsigned packed) {
  const dos::DateTimeParts d = dos::UnpackParts(packed);
  // The locale's short date in its numeric form (month numbers), with the
  // year in four digits.
  QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  // The longer pattern has to go first: replacing "MMM" inside "MMMM" would leave "MMM", which is
  // a month name again.
  format.replace(QLatin1String("MMMM"), QLatin1String("MM")).replace(QLatin1String("MMM"), QLatin1String("MM"));
  // Without the test, a format that already has "yyyy" would match "yy" twice and end up with
  // eight letters.
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  // A format with none of the three separators gets slashes for its spaces, so "d MMM yyyy", by
  // now "d MM yyyy", becomes "d/MM/yyyy". simplified() first reduces runs of spaces to one, which
  // avoids double slashes.
  if (!format.contains(QLatin1Char('/')) && !format.contains(QLatin1Char('.')) && !format.contains(QLatin1Char('-')))
    format = format.simplified().replace(QLatin1Char(' '), QLatin1Char('/'));
  return QLocale::system().toString(QDate(d.year, d.month, d.day), format);
}

QString DetailsTime(unsigned packed) {
  const dos::DateTimeParts d = dos::UnpackParts(packed);
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  // The time zone is not part of a file's time.
  format.remove(QLatin1Char('t')).replace(QLatin1String("  "), QLatin1String(" "));
  // Trimming drops the space that a removed "t" leaves at the end: "h:mm:ss AP t" becomes "h:mm:ss
  // AP", and the result reads like "2:05:09 pm".
  return QLocale::system().toString(QTime(d.hour, d.minute, d.second), format.trimmed()).toLower();
}

QFont DetailsFont() {
  // The dialogs' size, in the details columns' own face.
  QFont font = vcl::ArialFont(vcl::DialogFont().pointSize());
  font.setBold(false);
  return font;
}

TDetailsColumns DetailsColumns(const QFont& font) {
  // The widest texts the columns hold: two-digit days, months and hours.
  const unsigned widest = dos::PackParts({2088, 12, 28, 23, 58, 58});
  const QFontMetrics fm(font);
  TDetailsColumns c;
  c.TimeRight = 272;
  // Columns keep at least a wide space between them.
  const int gap = fm.horizontalAdvance(QStringLiteral("00"));
  // Works from right to left, since each column's limit depends on the one to its right. With a
  // time 60 wide and a gap of 12, the date ends at min(209, 272 - 60 - 12) = 200; a date 55 wide
  // then puts the size at min(161, 200 - 55 - 12) = 133.
  c.DateRight = std::min(209, c.TimeRight - fm.horizontalAdvance(DetailsTime(widest)) - gap);
  c.SizeRight = std::min(161, c.DateRight - fm.horizontalAdvance(DetailsDate(widest)) - gap);
  return c;
}

TFileListPainter::TFileListPainter(QObject* parent, const TFileListModel& model, const TFileListLook& look)
    : QStyledItemDelegate(parent), model_(model), look_(look) {}

// The height is the largest of the name font, 18 pixels for the 16-pixel glyph drawn one pixel
// down, and the details font when details are shown. The width is that of the whole list, so the
// selection fill spans the row.
QSize TFileListPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const int details = look_.Details ? QFontMetrics(DetailsFont()).height() : 0;
  return QSize(option.widget ? option.widget->width() : option.rect.width(),
               std::max(ItemHeight(ListFont(option), 18), details));
}

// Gives the first and last x the name may use. With a glyph the name starts at 22: 2 of margin, 16
// of picture and 4 of space. In the details view the right limit is replaced by the start of the
// row's own size text, or of the date for a directory, less 6: a size 40 wide ending at 161 gives
// 115. The right end can fall left of the start, so callers clamp the width at zero. The row must
// exist in the model.
TFileListPainter::NameSpan TFileListPainter::NameRoom(const QRect& r, int row) const {
  const TFileInfo& info = model_.Entry(row).Info;
  NameSpan span;
  span.left = look_.ShowGlyphs && model_.Glyph(row) != TGlyphKind::gkNone ? r.left() + 22 : r.left() + 2;
  span.right = r.right() - 2;
  if (info.Directory) span.right = ArrowLeft(r) - 2;
  if (look_.Details) {
    const QFontMetrics dm(DetailsFont());
    const TDetailsColumns c = DetailsColumns(DetailsFont());
    if (info.Directory)
      span.right = r.left() + c.DateRight - dm.horizontalAdvance(DetailsDate(info.Time)) - 6;
    else
      span.right = r.left() + c.SizeRight - dm.horizontalAdvance(QString::number(info.Size)) - 6;
  }
  return span;
}

// Shared by NameRoom and paint, so that a directory's name stops 2 pixels before the place where
// the arrow is drawn.
int TFileListPainter::ArrowLeft(const QRect& r) const {
  return r.left() + r.width() - (look_.LargeFont ? 33 : 30);
}

QString TFileListPainter::ShownName(const QFont& font, const QRect& r, int row, QString* full) const {
  // The name as the user knows it: a host name's escapes shown as its own characters.
  const std::string n = dos::ShownName(model_.Entry(row).Info.Name);
  const QString name = QString::fromUtf8(n.data(), qsizetype(n.size()));
  if (full) *full = name;
  const NameSpan span = NameRoom(r, row);
  return QFontMetrics(font).elidedText(name, Qt::ElideRight, std::max(0, span.right - span.left));
}

void TFileListPainter::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int row = index.row();
  // The model can hold fewer entries than the index suggests; such a row is skipped before Entry
  // is called with it.
  if (row < 0 || row >= model_.Count()) return;
  const TFileInfo& info = model_.Entry(row).Info;
  const QRect r = option.rect;
  p->save();
  // The fill covers the whole row, so it has to come before glyph, texts and arrow; it also sets
  // the pen they are written with.
  FillItem(p, option, (option.widget ? option.widget->palette() : option.palette).color(QPalette::Base));
  const TGlyphKind glyph = model_.Glyph(row);
  if (look_.ShowGlyphs && glyph != TGlyphKind::gkNone) p->drawPixmap(r.left() + 2, r.top() + 1, GlyphPixmap(glyph));
  if (look_.Details) {
    const TDetailsColumns c = DetailsColumns(DetailsFont());
    const int top = info.Directory ? r.top() : r.top() + 1;
    p->setFont(DetailsFont());
    if (!info.Directory) DrawRightAligned(p, QString::number(info.Size), r.left() + c.SizeRight, top, r.height());
    DrawRightAligned(p, DetailsDate(info.Time), r.left() + c.DateRight, top, r.height());
    DrawRightAligned(p, DetailsTime(info.Time), r.left() + c.TimeRight, top, r.height());
  }
  const QFont& font = ListFont(option);
  p->setFont(font);
  const NameSpan span = NameRoom(r, row);
  // The extra pixel makes the rectangle include span.right itself, one more than the width
  // ShownName cuts to.
  p->drawText(QRect(span.left, r.top(), std::max(0, span.right - span.left) + 1, r.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ShownName(font, r, row));
  // The part of the arrow picture given by ArrowRect is scaled into a 10 x 10 square.
  if (info.Directory) p->drawPixmap(QRect(ArrowLeft(r), r.top() + 3, 10, 10), ArrowFor(option), look_.ArrowRect);
  DrawFocus(p, option);
  p->restore();
}

bool TFileListPainter::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid() || index.row() >= model_.Count())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  // A name cut with "…" shows whole in the tooltip; a name that fits has none.
  QString full;
  // Passes the view's font, the one ListFont picks in paint when the option carries that view;
  // another font would cut the name at a different place.
  if (ShownName(view->font(), option.rect, index.row(), &full) != full)
    QToolTip::showText(event->globalPos(), full, view->viewport(), option.rect);
  else
    QToolTip::hideText();
  return true;
}

// The hard disk picture sets the height for all drive rows: 4 pixels above it, where paint draws,
// and 2 below.
QSize TDriveListPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QWidget* w = option.widget;
  return QSize(w ? w->width() : 152, ItemHeight(ListFont(option), HardDiskBitmap().height() + 6));
}

void TDriveListPainter::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  p->save();
  FillItem(p, option, option.widget ? option.widget->palette().color(QPalette::Base) : vcl::clSilver());
  const QPixmap picture = index.data(TDriveListModel::PictureRole).value<QPixmap>();
  // Without a picture the text starts at 2 and no arrow is drawn. With one it starts 4 pixels
  // after the picture, so a picture 16 wide puts the text at 22.
  int textStart = r.left() + 2;
  if (!picture.isNull()) {
    p->drawPixmap(r.left() + 2, r.top() + 4, picture);
    const QPixmap arrow = ArrowFor(option);
    p->drawPixmap(QRect(r.left() + 122, r.top() + 3, 10, 10), arrow, arrow.rect());
    textStart = r.left() + picture.width() + 6;
  }
  p->setFont(ListFont(option));
  p->drawText(QRect(textStart, r.top(), r.right() - textStart, r.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
  DrawFocus(p, option);
  p->restore();
}

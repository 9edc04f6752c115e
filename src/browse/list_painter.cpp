#include "browse/list_painter.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include "browse/Browse.h"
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

void DrawFocus(QPainter* p, const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_HasFocus)) return;
  QPen pen(option.state & QStyle::State_Selected ? Qt::white : Qt::black, 1, Qt::DotLine);
  p->save();
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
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

void DrawRightAligned(QPainter* p, const QString& text, int rightX, int top, int height) {
  p->drawText(QRect(rightX - 200, top, 200, height), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The arrow in the colour of the entry's text, so it shows on the selection too.
QPixmap ArrowFor(const QStyleOptionViewItem& option) {
  const QPixmap& arrow = ArrowBitmap();
  if (!(option.state & QStyle::State_Selected)) return arrow;
  QPixmap tinted(arrow.size());
  tinted.fill(Qt::transparent);
  QPainter p(&tinted);
  p.drawPixmap(0, 0, arrow);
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
  // The locale's short date in its numeric form (month numbers, two-digit
  // years), which fits the column between the size and the time.
  QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  format.replace(QLatin1String("MMMM"), QLatin1String("MM")).replace(QLatin1String("MMM"), QLatin1String("MM"));
  format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
  if (!format.contains(QLatin1Char('/')) && !format.contains(QLatin1Char('.')) && !format.contains(QLatin1Char('-')))
    format = format.simplified().replace(QLatin1Char(' '), QLatin1Char('/'));
  return QLocale::system().toString(QDate(d.year, d.month, d.day), format);
}

QString DetailsTime(unsigned packed) {
  const dos::DateTimeParts d = dos::UnpackParts(packed);
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  // The time zone is not part of a file's time.
  format.remove(QLatin1Char('t')).replace(QLatin1String("  "), QLatin1String(" "));
  return QLocale::system().toString(QTime(d.hour, d.minute, d.second), format.trimmed()).toLower();
}

TFileListPainter::TFileListPainter(TBrowseList* list) : QStyledItemDelegate(list), list_(list) {}

QSize TFileListPainter::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(list_->width(), ItemHeight(list_->font(), 18));
}

void TFileListPainter::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TFileListModel& model = list_->Model();
  const int row = index.row();
  if (row < 0 || row >= model.Count()) return;
  const TFileInfo& info = model.Entry(row).Info;
  const QRect r = option.rect;
  p->save();
  FillItem(p, option, list_->palette().color(QPalette::Base));
  int textStart = r.left() + 2;
  const TGlyphKind glyph = model.Glyph(row);
  if (list_->ShowGlyphs && glyph != TGlyphKind::gkNone) {
    p->drawPixmap(r.left() + 2, r.top() + 1, GlyphPixmap(glyph));
    textStart = r.left() + 22;
  }
  const QFont listFont = list_->font();
  QFont detailsFont = vcl::ArialFont(list_->LargeFont ? 6 : 8);
  detailsFont.setBold(false);
  // The name as the user knows it: a host name's escapes shown as its own characters.
  const std::string realName = dos::ShownName(info.Name);
  const QString name = QString::fromUtf8(realName.data(), qsizetype(realName.size()));
  int nameLimit = r.right() - 2;
  const int arrowLeft = r.left() + r.width() - (list_->LargeFont ? 33 : 30);
  if (info.Directory) nameLimit = arrowLeft - 2;
  if (list_->Details) {
    const QString date = DetailsDate(info.Time), time = DetailsTime(info.Time);
    const int top = info.Directory ? r.top() : r.top() + 1;
    p->setFont(detailsFont);
    const QFontMetrics dm(detailsFont);
    if (info.Directory) {
      nameLimit = r.left() + 209 - dm.horizontalAdvance(date) - 6;
    } else {
      const QString size = QString::number(info.Size);
      DrawRightAligned(p, size, r.left() + 161, top, r.height());
      nameLimit = r.left() + 161 - dm.horizontalAdvance(size) - 6;
    }
    DrawRightAligned(p, date, r.left() + 209, top, r.height());
    DrawRightAligned(p, time, r.left() + 272, top, r.height());
  }
  p->setFont(listFont);
  const QFontMetrics fm(listFont);
  const QString shown = fm.elidedText(name, Qt::ElideRight, std::max(0, nameLimit - textStart));
  p->drawText(QRect(textStart, r.top(), std::max(0, nameLimit - textStart) + 1, r.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
  if (info.Directory) p->drawPixmap(QRect(arrowLeft, r.top() + 3, 10, 10), ArrowFor(option), list_->ArrowRect);
  DrawFocus(p, option);
  p->restore();
}

QSize TDriveListPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QWidget* w = option.widget;
  return QSize(w ? w->width() : 152, ItemHeight(w ? w->font() : option.font, HardDiskBitmap().height() + 6));
}

void TDriveListPainter::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  p->save();
  FillItem(p, option, option.widget ? option.widget->palette().color(QPalette::Base) : vcl::clSilver());
  const QPixmap picture = index.data(TDriveListModel::PictureRole).value<QPixmap>();
  int textStart = r.left() + 2;
  if (!picture.isNull()) {
    p->drawPixmap(r.left() + 2, r.top() + 4, picture);
    const QPixmap arrow = ArrowFor(option);
    p->drawPixmap(QRect(r.left() + 122, r.top() + 3, 10, 10), arrow, arrow.rect());
    textStart = r.left() + picture.width() + 6;
  }
  if (option.widget) p->setFont(option.widget->font());
  p->drawText(QRect(textStart, r.top(), r.right() - textStart, r.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
  DrawFocus(p, option);
  p->restore();
}

#pragma once
#include <QRect>
#include <QStyledItemDelegate>

class TFileListModel;

// How a file list paints its entries, set by the list.
struct TFileListLook {
  bool Details = false;  // sizes, dates and times beside the names
  // Set once at creation: the list's font is too wide for the narrow details layout.
  bool LargeFont = false;
  QRect ArrowRect;       // the part of the arrow picture drawn
  bool ShowGlyphs = true;
};

// Paints one file list entry: glyph, name, and in the details view the
// size (files), date and time, with the arrow at the right of directories.
// x positions are the list's own: size ends at 161, date at 209, time at 272.
// It reads the entries from the model and its choices from the look, both
// the list's own and outliving the painter; the list's size, font and
// colours come with each paint request.
class TFileListPainter : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TFileListPainter(QObject* parent, const TFileListModel& model, const TFileListLook& look);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The tooltip over an entry: its whole name when the list shows it cut.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The name of `row` as painted in the item rectangle r in the list's
  // font: elided with "…" when it does not fit before the arrow or the
  // details; *full gets the whole name.
  QString ShownName(const QFont& font, const QRect& r, int row, QString* full = nullptr) const;

 private:
  struct NameSpan {
    int left = 0, right = 0;
  };
  NameSpan NameRoom(const QRect& r, int row) const;
  int ArrowLeft(const QRect& r) const;
  const TFileListModel& model_;
  const TFileListLook& look_;
};

// Paints one drive list entry: the drive's picture at (2, 4), the arrow in
// the 10 x 10 square at (122, 3), the text after the picture.
class TDriveListPainter : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The details view's texts for a DOS packed date and time: the system's
// short date with a four-digit year, and its long time lower-cased.
QString DetailsDate(unsigned packed);
QString DetailsTime(unsigned packed);
// The details view's font: Arial at the dialogs' size.
QFont DetailsFont();
// Where the details columns end (x in the list): size 161, date 209 and
// time 272 as long as the font leaves room; a wider font moves the date
// and size columns left so that no two overlap.
struct TDetailsColumns {
  int SizeRight = 161, DateRight = 209, TimeRight = 272;
};
TDetailsColumns DetailsColumns(const QFont& font);

#pragma once
#include <QStyledItemDelegate>

class TBrowseList;

// Paints one file list entry: glyph, name, and in the details view the
// size (files), date and time, with the arrow at the right of directories.
// x positions are the list's own: size ends at 161, date at 209, time at 272.
class TFileListPainter : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TFileListPainter(TBrowseList* list);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TBrowseList* list_;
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
// short date, and its long time lower-cased.
QString DetailsDate(unsigned packed);
QString DetailsTime(unsigned packed);

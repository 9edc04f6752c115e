/*
 * Serves two in-memory vectors, directory entries and drive items, to Qt views, with the row
 * number as the vector index. Each change to a vector runs between Qt's begin and end calls, so
 * attached views stay in step with it. In data, a row out of range gives an empty QVariant.
 */
#include "browse/file_list_model.h"

#include "platform/dos/dos_path.h"
#include "platform/vcl/qt_strings.h"

TFileListModel::TFileListModel(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is itself a row, and rows of a flat list have no children.
int TFileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return {};
  const TListEntry& e = entries_[std::size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole: return vcl::ToQ(dos::ShownName(e.Info.Name));
    case TextRole: return vcl::ToQ(e.Text);
    case IsDirectoryRole: return e.Info.Directory;
    case GlyphRole: return int(Glyph(index.row()));
    default: return {};
  }
}

void TFileListModel::SetEntries(std::vector<TListEntry> entries) {
  beginResetModel();
  entries_ = std::move(entries);
  endResetModel();
}

void TFileListModel::Clear() {
  if (entries_.empty()) return;
  beginResetModel();
  entries_.clear();
  // clear() alone keeps the capacity, which a large directory's list would go on holding.
  entries_.shrink_to_fit();
  endResetModel();
}

TDriveListModel::TDriveListModel(QObject* parent) : QAbstractListModel(parent) {}

int TDriveListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TDriveListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= Count()) return {};
  const Item& it = items_[std::size_t(index.row())];
  if (role == Qt::DisplayRole) return vcl::ToQ(it.Text);
  if (role == PictureRole) return QVariant::fromValue(it.Picture);
  return {};
}

void TDriveListModel::Add(Item item) {
  // Announced before the push, while Count() is still the new row's index: with 3 items, row 3 is
  // inserted.
  beginInsertRows({}, Count(), Count());
  items_.push_back(std::move(item));
  endInsertRows();
}

void TDriveListModel::Clear() {
  if (items_.empty()) return;
  beginResetModel();
  items_.clear();
  endResetModel();
}

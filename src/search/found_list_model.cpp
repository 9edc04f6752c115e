/*
 * Presents a growing vector of byte strings to Qt views, turning a row into text only when a view
 * asks for it. Append and Clear bracket their changes with the begin and end calls that keep
 * attached views in step.
 */
#include "search/found_list_model.h"

#include "platform/vcl/qt_strings.h"

TFoundListModel::TFoundListModel(QObject* parent) : QAbstractListModel(parent) {}

int TFoundListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TFoundListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count() || index.column() != 0) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return vcl::ToQ(Line(index.row()));
  return {};
}

void TFoundListModel::Append(std::vector<std::string>& batch) {
  if (batch.empty()) return;
  const int first = Count();
  // The last row is inclusive: 3 lines added to 5 rows announce rows 5 to 7.
  beginInsertRows({}, first, first + int(batch.size()) - 1);
  // An empty list takes over the batch's whole buffer, so no string is moved singly.
  if (lines_.empty())
    lines_.swap(batch);
  else
    lines_.insert(lines_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
  endInsertRows();
  batch.clear();
}

void TFoundListModel::Clear() {
  if (lines_.empty()) return;
  beginResetModel();
  lines_.clear();
  lines_.shrink_to_fit();
  endResetModel();
}

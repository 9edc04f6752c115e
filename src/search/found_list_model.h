#pragma once
#include <QAbstractListModel>
#include <string>
#include <vector>

// The results of a search, one full path per row in the order found. The
// rows keep the path's bytes exactly (the chosen one is navigated to);
// they are turned into text only for the rows a view paints. Rows are
// appended in batches, one insertion per batch, so a list of a hundred
// thousand results stays smooth while it grows.
class TFoundListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TFoundListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Append(std::vector<std::string>& batch);  // takes the batch's lines, leaving it empty
  void Clear();
  int Count() const { return int(lines_.size()); }
  const std::string& Line(int row) const { return lines_[std::size_t(row)]; }

 private:
  std::vector<std::string> lines_;
};

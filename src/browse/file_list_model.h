#pragma once
#include <QAbstractListModel>
#include <QPixmap>
#include <optional>
#include <string>
#include <vector>

#include "browse/directory_reader.h"

// The entries of one file list column, in list order. Row r holds entry r;
// the view never reads the disk, the list that owns the model fills it.
class TFileListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { TextRole = Qt::UserRole + 1, IsDirectoryRole, GlyphRole };

  explicit TFileListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Replaces every entry (one model reset).
  void SetEntries(std::vector<TListEntry> entries);
  void Clear();

  const TListEntry& Entry(int row) const { return entries_[std::size_t(row)]; }
  int Count() const { return int(entries_.size()); }
  TGlyphKind Glyph(int row) const { return entries_[std::size_t(row)].Info.Glyph; }

 private:
  std::vector<TListEntry> entries_;
};

// The drive list's entries: "C:" and the kind of picture to show.
class TDriveListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { PictureRole = Qt::UserRole + 1 };
  struct Item {
    std::string Text;
    QPixmap Picture;  // the list's own copy of a drive picture
  };

  explicit TDriveListModel(QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Add(Item item);
  void Clear();
  const Item& At(int row) const { return items_[std::size_t(row)]; }
  int Count() const { return int(items_.size()); }

 private:
  std::vector<Item> items_;
};

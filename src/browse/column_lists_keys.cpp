// The keyboard of a column list: the list box's own keys (Up, Down, Home,
// End, Page Up, Page Down, Shift and Ctrl selections), the type-ahead, and
// the column keys the browse panel handles (Right, Left, Backspace, F2).
#include <QKeyEvent>

#include "browse/column_lists.h"

namespace {

bool IsColumnKey(int key) {
  return key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Backspace || key == Qt::Key_F2;
}

}  // namespace

void TColumnList::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (IsColumnKey(event->key()) && mods == Qt::NoModifier) {
    typed_.clear();
    if (OnColumnKey) OnColumnKey(ColumnIndex, event->key());
    event->accept();
    return;
  }
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && TypeAhead(event->text())) {
    event->accept();
    return;
  }
  const int caret = ItemIndex();
  unreported_ = false;
  QListView::keyPressEvent(event);
  if (unreported_ || ItemIndex() != caret) Report();
}

bool TColumnList::TypeAhead(const QString& text) {
  if (text.isEmpty() || !text.at(0).isPrint() || Count() == 0) return false;
  const qint64 now = TypeAheadClock();
  if (now - lastTyped_ > kTypeAheadInterval) typed_.clear();
  // A space only continues a name being typed; on its own it is the list
  // box's selection key.
  if (typed_.isEmpty() && text.at(0).isSpace()) return false;
  lastTyped_ = now;
  typed_ += text;
  const auto nameAt = [this](int row) { return model()->index(row, 0).data(Qt::DisplayRole).toString(); };
  // The first letter looks from the entry after the caret on, so the same
  // letter again steps to the next match; a longer prefix may stay put.
  const auto find = [&](const QString& prefix, int from) {
    const int n = Count();
    for (int k = 0; k < n; ++k) {
      const int row = (from + k) % n;
      if (nameAt(row).startsWith(prefix, Qt::CaseInsensitive)) return row;
    }
    return -1;
  };
  const int caret = ItemIndex();
  const int after = caret < 0 ? 0 : caret + 1;
  int row = find(typed_, typed_.size() == 1 ? after : std::max(caret, 0));
  // The same letter typed again and again cycles through the names that
  // start with it.
  if (row < 0 && typed_.count(typed_.at(0)) == typed_.size()) row = find(typed_.left(1), after);
  if (row >= 0 && (row != ItemIndex() || SelCount() != 1 || !Selected(row))) SelectAndReport(row);
  return true;
}

void TColumnList::SelectAndReport(int row) {
  if (!selectionModel() || row < 0 || row >= Count()) return;
  const QModelIndex index = model()->index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
  Report();
}

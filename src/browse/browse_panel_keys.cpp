// The browse panel's column keys: walking the tree with the arrows.
#include <QKeyEvent>

#include "browse/browse_panel.h"
#include "platform/vcl/application.h"

namespace {

// Whether the list's selection opens a further column: a drive, or exactly
// one directory.
bool OpensColumn(const TColumnList& list, int ListIndex) {
  const int caret = list.ItemIndex();
  if (ListIndex == 1) return caret >= 0 && list.Selected(caret);
  const auto& files = static_cast<const TBrowseList&>(list);
  if (files.SelCount() != 1 || caret < 0 || !files.Selected(caret)) return false;
  const std::string text = files.EntryText(caret);
  return !text.empty() && text[0] == '[';
}

}  // namespace

void TBrowsePanel::ColumnKey(int ListIndex, int Key) {
  TColumnList* list = List(ListIndex);
  if (!list) return;
  switch (Key) {
    case Qt::Key_Right: {
      TColumnList* next = List(ListIndex + 1);
      if (!OpensColumn(*list, ListIndex) || !next || next->Count() == 0) return;
      next->setFocus(Qt::OtherFocusReason);
      next->SelectAndReport(0);
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Backspace: {
      TColumnList* previous = List(ListIndex - 1);
      if (!previous) return;
      // A column scrolled out to the left comes back as the first one in view.
      if (ListIndex - 1 <= ScrollPos) ScrollTo(ListIndex - 2);
      previous->setFocus(Qt::OtherFocusReason);
      if (previous->ItemIndex() >= 0) previous->ReportSelection();
      return;
    }
    case Qt::Key_F2:
      if (OnRenameKey) OnRenameKey();
      return;
    default: return;
  }
}

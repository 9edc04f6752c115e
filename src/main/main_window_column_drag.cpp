// Drags from the browse panel's column lists and drops on their entries:
// the lists have no drag of their own. A list's selection is dragged as the
// path-row icon that stands for it, and a directory or drive entry takes a
// drop through an icon of that entry, so the drop rules, the questions and
// the drags to other programs are the icons' in every case.
#include "fileops/transfer.h"
#include "icons/file_icon.h"
#include "main/main_window.h"
#include "platform/vcl/application.h"

TFileIcon2* TForm1::ColumnDropIcon(const std::string& FullPath) {
  if (!columnDropIcon_) {
    columnDropIcon_ = new TFileIcon2(this);
    columnDropIcon_->hide();
    columnDropIcon_->OnDirUpdate = [this](QObject* Sender, const std::string& Dir) { DirUpdate(Sender, Dir); };
  }
  const TIconEntries e = TransferEndOf(FullPath);
  columnDropIcon_->SetContents(e.Path, e.Names, 1, e.Kind, " ");
  return columnDropIcon_;
}

void TForm1::BrowsePanel1ListDrag(int ListIndex, Qt::KeyboardModifiers Shift) {
  TFileIcon2* icon = ScrollPanel21->CurrentIcon();
  // The path-row icon stands for the selection the press in that list made.
  if (!icon || BrowsePanel1->CurrentState.GetListIndex() != ListIndex || icon->Editing) return;
  icon->BeginDrag(Shift);
}

void TForm1::BrowsePanel1EntryDragOver(const std::string& FullPath, QWidget* Source, vcl::TDragState State,
                                       bool& Accept) {
  TFileIcon2* target = ColumnDropIcon(FullPath);
  if (target->Kind == ikDrive)
    DriveDragOver(*target, target, Source, 0, 0, State, Accept);
  else if (target->Kind == ikDirectory)
    DirectoryDragOver(*target, target, Source, 0, 0, State, Accept);
  else
    Accept = false;
}

void TForm1::BrowsePanel1EntryDrop(const std::string& FullPath, QWidget* Source) {
  TFileIcon2* target = ColumnDropIcon(FullPath);
  vcl::Application::Guarded([&] {
    if (target->Kind == ikDrive)
      DropOnDrive(*target, target, Source, 0, 0);
    else if (target->Kind == ikDirectory)
      DropOnDirectory(*target, target, Source, 0, 0);
  });
}

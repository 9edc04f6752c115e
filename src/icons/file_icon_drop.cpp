// The drag-over and drop handlers of directory and drive icons: what the
// transfer engine needs of the two icons is taken from them as plain
// values, and what it answers is shown on the target.
#include <QPointer>

#include "fileops/transfer.h"
#include "icons/file_icon.h"

namespace {

void DragOver(TFileIcon2& T, QObject* Source, vcl::TDragState State, bool& Accept, TDropPlace Place) {
  const auto* S = qobject_cast<TFileIcon2*>(Source);
  if (!S) {
    Accept = false;
    return;
  }
  const TDragOverAnswer answer = DragOverTarget(S->Entries(), T.Entries(), Place, State);
  Accept = answer.Accept;
  if (Accept) T.ShowDropLook(answer.Look);
}

void Drop(TFileIcon2& T, QObject* Sender, QObject* Source, TDropPlace Place) {
  T.Answers = TTransferAnswers();
  const auto* S = qobject_cast<TFileIcon2*>(Source);
  if (!S) return;
  // Messages are handled while files are copied: either icon may be
  // rebuilt or freed meanwhile, so the engine works on copies of what it
  // needs, and the target is reached only while it still exists.
  const QPointer<TFileIcon2> target(&T);
  TTransferAnswers answers;
  const auto keepAnswers = [&] {
    if (target) target->Answers = answers;
  };
  try {
    DropOnTarget(S->Entries(), T.Entries(), Place, qobject_cast<TFileIcon2*>(Sender) != nullptr, answers,
                 S->GetImage(), [&](const std::string& dir) {
                   if (target) target->FireDirUpdate(dir);
                 });
  } catch (...) {
    keepAnswers();
    throw;
  }
  keepAnswers();
}

}  // namespace

void DirectoryDragOver(TFileIcon2& T, QObject*, QObject* Source, int, int, vcl::TDragState State, bool& Accept) {
  DragOver(T, Source, State, Accept, dpDirectory);
}

void DriveDragOver(TFileIcon2& T, QObject*, QObject* Source, int, int, vcl::TDragState State, bool& Accept) {
  DragOver(T, Source, State, Accept, dpDrive);
}

void DropOnDirectory(TFileIcon2& T, QObject* Sender, QObject* Source, int, int) {
  Drop(T, Sender, Source, dpDirectory);
}

void DropOnDrive(TFileIcon2& T, QObject* Sender, QObject* Source, int, int) { Drop(T, Sender, Source, dpDrive); }

/*
 * Runs the drag of a program control through QDrag and turns Qt's drag events on a target into
 * handler calls. Drag::Begin resets the one shared DragState, blocks while the drag is played by
 * the pointer or a script, and resets it again. Meanwhile DropTarget's event filter reads the
 * source from that state, and a drop inside the program sets droppedInside there. Drags with this
 * process's tag follow the handler's Accept; others count only for the local files they carry.
 */
#include "platform/vcl/drag_drop.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "platform/vcl/application.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

namespace vcl {

namespace {

// The one drag in progress (the user interface has one pointer).
struct DragState {
  // Goes null if the control is destroyed during the drag; IsOwnDrag and SimulateDrop then refuse.
  QPointer<QWidget> source;
  QPointer<QDrag> drag;
  // 0 means that no drag-over handler has chosen one; the event filter then shows cursor 1.
  int cursor = 0;
  int foreignCursor = 1;
  // Needed because Qt reports a copy both for a drop in this program and for one in another.
  bool droppedInside = false;
};

DragState& Current() {
  static DragState state;
  return state;
}

// The process id tells this process's drags from those of a second running instance, which use the
// same MIME type.
QByteArray ProcessTag() { return QByteArray::number(QCoreApplication::applicationPid()); }

bool IsOwnDrag(const QMimeData* mime) {
  return mime && mime->hasFormat(InternalDragMimeType()) && mime->data(InternalDragMimeType()) == ProcessTag() &&
         Current().source;
}

// The cursor the drag shows for a copy action: the one a drag-over handler
// chose while over one of our controls, the foreign cursor elsewhere.
void ShowDragCursor(int number) {
  // Null during a scripted drag, which makes no QDrag, so nothing is shown.
  if (QDrag* d = Current().drag) {
    const QCursor c = Screen::RegisteredCursor(number);
    // A cursor made from a standard shape, such as the arrow for an unregistered number, has no
    // pixmap and leaves the drag's cursor as it was.
    if (!c.pixmap().isNull()) d->setDragCursor(c.pixmap(), Qt::CopyAction);
  }
}

int RealDrag(QWidget* source, const DragPayload& payload) {
  // Qt disposes of the QDrag after the drag, and the QDrag owns the MIME data once it is set, so
  // neither is deleted here.
  auto* drag = new QDrag(source);
  auto* mime = new QMimeData;
  mime->setData(InternalDragMimeType(), ProcessTag());
  QList<QUrl> urls;
  for (const std::string& p : payload.hostPaths) urls.append(QUrl::fromLocalFile(ToQ(p)));
  // Without host paths the drag carries only the internal tag, and other programs find no files in
  // it.
  if (!urls.isEmpty()) mime->setUrls(urls);
  drag->setMimeData(mime);
  Current().drag = drag;
  ShowDragCursor(payload.foreignCursor);
  // Copy is the only action offered: another program receives the names
  // of the files, never the right to move them away.
  const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
  if (Current().droppedInside) return int(DragEnd::OnProgramControl);
  return action == Qt::CopyAction ? int(DragEnd::OnOtherProgram) : int(DragEnd::Nowhere);
}

std::vector<std::string> LocalPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  for (const QUrl& u : mime->urls())
    if (u.isLocalFile()) paths.push_back(FromQ(u.toLocalFile()));
  return paths;
}

}  // namespace

const char* InternalDragMimeType() { return "application/x-holmvale-icon-drag"; }

DragEnd Drag::Begin(QWidget* source, const DragPayload& payload) {
  DragState& s = Current();
  // Clears the cursor choice and drop mark of the previous drag before handlers can read them.
  s = DragState{};
  s.source = source;
  s.foreignCursor = payload.foreignCursor;
  ModalRequest r;
  r.kind = ModalRequest::Drag;
  r.name = source ? FromQ(source->objectName()) : std::string();
  r.widget = source;
  int result = ModalSeam::Run(r, [&] { return RealDrag(source, payload); });
  // A scripted run skips RealDrag's own test, so a drop made by SimulateDrop overrides the
  // script's result here.
  if (s.droppedInside) result = int(DragEnd::OnProgramControl);
  s = DragState{};
  return DragEnd(result);
}

QWidget* Drag::Source() { return Current().source; }

void Drag::SetDragCursor(int number) { Current().cursor = number; }

int Drag::DragCursor() { return Current().cursor; }

// The control is also the QObject parent, so the target is destroyed with it.
DropTarget::DropTarget(QWidget* control) : QObject(control), control_(control) {
  control->setAcceptDrops(true);
  control->installEventFilter(this);
}

bool DropTarget::Over(QPoint pos, TDragState state) {
  // Accept starts true when there is a handler, which has to clear it to refuse.
  bool accept = bool(OnDragOver);
  if (OnDragOver) OnDragOver(Current().source, pos.x(), pos.y(), state, accept);
  // The handler is told of a leave too, but its Accept is ignored then: a later drop needs a new
  // enter or move.
  lastAccept_ = state != dsDragLeave && accept;
  return lastAccept_;
}

bool DropTarget::SimulateDragOver(QPoint pos, TDragState state) { return Over(pos, state); }

bool DropTarget::SimulateDrop(QPoint pos) {
  if (!lastAccept_ || !Current().source || !OnDragDrop) return false;
  // Both flags change before the handler runs: one acceptance allows one drop, and a handler that
  // throws still leaves the drag marked as ended on a program control.
  lastAccept_ = false;
  Current().droppedInside = true;
  OnDragDrop(Current().source, pos.x(), pos.y());
  return true;
}

bool DropTarget::SimulateFilesDropped(const std::vector<std::string>& hostPaths, QPoint pos) {
  if (!OnFilesDropped) return false;
  OnFilesDropped(hostPaths, pos.x(), pos.y());
  return true;
}

// Returning true keeps the drag events handled here from the control's own handlers; other events
// pass on to it.
bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != control_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both cases.
      auto* e = static_cast<QDragMoveEvent*>(event);
      const QPoint pos = e->position().toPoint();
      if (IsOwnDrag(e->mimeData())) {
        const bool enter = event->type() == QEvent::DragEnter;
        Application::Guarded([&] { Over(pos, enter ? dsDragEnter : dsDragMove); });
        // An entered control keeps getting moves, where Accept decides.
        if (enter || lastAccept_) {
          e->setDropAction(Qt::CopyAction);
          e->accept();
          if (lastAccept_) ShowDragCursor(Drag::DragCursor() ? Drag::DragCursor() : 1);
        }
        if (!lastAccept_ && !enter) e->ignore();
      } else if (OnFilesDropped && e->mimeData()->hasUrls() && !LocalPaths(e->mimeData()).empty()) {
        // Forced to copy, so the other program has no cause to remove its files after a move.
        e->setDropAction(Qt::CopyAction);
        e->accept();
      } else {
        e->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      if (Current().source) {
        // Qt's leave event has no position, so the handler gets 0, 0. A drag from another program
        // has no source and is not reported.
        Application::Guarded([&] { Over(QPoint(), dsDragLeave); });
        // The pointer may now be heading for another program; the next control that accepts sets
        // its own cursor again.
        ShowDragCursor(Current().foreignCursor);
      }
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const QPoint pos = e->position().toPoint();
      if (IsOwnDrag(e->mimeData())) {
        bool dropped = false;
        Application::Guarded([&] { dropped = SimulateDrop(pos); });
        if (dropped) {
          e->setDropAction(Qt::CopyAction);
          e->accept();
        } else {
          e->ignore();
        }
      } else if (OnFilesDropped && e->mimeData()->hasUrls()) {
        // Copied out now, because the event and its MIME data are gone when the queued call runs.
        // That call has this object as its context and is dropped if the target is destroyed
        // first.
        const std::vector<std::string> paths = LocalPaths(e->mimeData());
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The other program waits for the drop to finish; the slot builds
        // its icon once the drop has been acknowledged.
        QMetaObject::invokeMethod(
            this, [this, paths, pos] { Application::Guarded([&] { OnFilesDropped(paths, pos.x(), pos.y()); }); },
            Qt::QueuedConnection);
      } else {
        e->ignore();
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace vcl

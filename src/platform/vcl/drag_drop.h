#pragma once
#include <QObject>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vcl {

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// What a drag carries besides its source control: the full host paths of
// the entries, handed to another program when the drag ends over one of its
// windows that accepts files. Entries without a host path (on a floppy
// image) are not offered outside the program.
struct DragPayload {
  std::vector<std::string> hostPaths;
  // Registered cursor shown over another program's window: 1 (copyOne) for
  // one entry, 2 (copyMulti) for several.
  int foreignCursor = 1;
};

enum class DragEnd { Nowhere, OnProgramControl, OnOtherProgram };

// The class library's drag of a control: the control under the pointer
// gets drag-over events (enter, move, leave) with a var Accept, and the
// drop when the button is released over a control that accepted. Inside
// the program the dragged object is the source control itself; another
// program sees a file drop (text/uri-list) of the payload's paths.
class Drag {
 public:
  // Starts dragging `source` and returns when the button is released.
  // Goes through the modal seam, so a test script plays the drag (with
  // SimulateDragOver / SimulateDrop) instead of the pointer.
  static DragEnd Begin(QWidget* source, const DragPayload& payload);

  // The control being dragged, or null when no drag is in progress.
  static QWidget* Source();
  // The registered cursor (1..4) the drag shows over the control now
  // accepting it; set by drag-over handlers.
  static void SetDragCursor(int number);
  static int DragCursor();
};

// Makes a control a drop target with the class library's events. A handler
// left empty refuses: no OnDragOver refuses every drag; no OnFilesDropped
// refuses other programs' files.
class DropTarget : public QObject {
 public:
  explicit DropTarget(QWidget* control);

  std::function<void(QWidget* source, int x, int y, TDragState state, bool& accept)> OnDragOver;
  std::function<void(QWidget* source, int x, int y)> OnDragDrop;
  // Files dropped by another program: their host paths, and the position.
  std::function<void(const std::vector<std::string>& hostPaths, int x, int y)> OnFilesDropped;

  QWidget* Control() const { return control_; }

  // The same steps a real drag takes, for a scripted drag in tests: returns
  // the handler's Accept.
  bool SimulateDragOver(QPoint pos, TDragState state);
  // Drops the current drag's source here when the last drag-over accepted.
  bool SimulateDrop(QPoint pos);
  // Another program's file drop at pos.
  bool SimulateFilesDropped(const std::vector<std::string>& hostPaths, QPoint pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Over(QPoint pos, TDragState state);
  QWidget* control_;
  bool lastAccept_ = false;
};

// The internal MIME type that marks a drag of this process's own control.
const char* InternalDragMimeType();

}  // namespace vcl

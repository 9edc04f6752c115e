#pragma once
#include <QCursor>
#include <QEvent>

class QWidget;
#include <exception>
#include <string>

namespace vcl {

// What the program relies on of the class library's Application object.
class Application {
 public:
  static std::string Title();
  static void SetTitle(const std::string& title);

  // The program's main window: the owner of pop-ups and the receiver of
  // the program's own notifications. Null until the program sets it.
  static QWidget* MainForm();
  static void SetMainForm(QWidget* form);

  // Handles the window messages that are waiting, then returns: long
  // operations call it at their fixed points to keep the windows alive.
  static void ProcessMessages();

  // The standard error box for an exception that escaped an event handler:
  // the exception's message in a stop box captioned with the title.
  static void HandleException(const std::exception& e);

  // Runs an event handler; an exception that escapes it ends that command
  // and is shown by the standard error box, and the program carries on.
  template <class F>
  static void Guarded(F&& handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
};

// The program's own window message after a rename through an icon's
// label (the platform's first user message plus 101), sent synchronously
// to the main window with both parameters 0.
inline constexpr QEvent::Type kRenameNotification = QEvent::Type(1125);
void SendRenameNotification();

// The screen's cursor: the hourglass during long operations, restored to
// the default before any question and when they end.
enum TCursor : int { crDefault = 0, crHourGlass = -11 };

class Screen {
 public:
  static TCursor Cursor();
  static void SetCursor(TCursor cursor);

  // The screen's table of registered cursors (the program registers its
  // drag cursors as 1 to 4 at start). An unregistered number gives the
  // arrow.
  static void RegisterCursor(int number, const QCursor& cursor);
  static QCursor RegisteredCursor(int number);
};

}  // namespace vcl

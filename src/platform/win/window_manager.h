#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

// A window's message procedure: the window's own handle, the message and
// its two parameters; the result goes back to a sender.
using WindowProc = std::function<LRESULT(HWND self, UINT message, WPARAM wParam, LPARAM lParam)>;

constexpr HWND HWND_BROADCAST = 0xFFFF;

// The windows of the process as far as window messages go: handles, their
// procedures, and the queue of posted messages. Everything runs on the one
// user-interface thread; a procedure may create and destroy windows, send
// and post messages while it runs.
class WindowManager {
 public:
  enum class Kind { TopLevel, Hidden };

  // A new window; top-level windows receive broadcasts, hidden ones only
  // what is addressed to them. Returns 0 when no handle is free.
  HWND Create(WindowProc proc, Kind kind);
  // Destroys a window: it receives nothing more, and its handle stops
  // naming a window (IsWindow false). False for an unknown handle.
  bool Destroy(HWND window);
  bool IsWindow(HWND window) const;

  // Calls the window's procedure now and returns its result (0 for an
  // unknown window). HWND_BROADCAST sends to every top-level window in the
  // order they were created, skipping any destroyed on the way, and
  // returns 0.
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Queues the message for the window; false (nothing queued) when the
  // handle names no window.
  bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Delivers the queued messages in order, including those posted while
  // delivering, until none is waiting; a message whose window has gone
  // since it was posted is dropped. Returns how many were delivered.
  std::size_t DispatchPosted();
  std::size_t PostedCount() const { return posted_.size(); }

 private:
  struct Window {
    HWND handle = 0;
    WindowProc proc;
    Kind kind = Kind::Hidden;
  };
  struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Window* Find(HWND window) const;

  std::vector<Window> windows_;  // in creation order
  std::deque<Posted> posted_;
  HWND next_ = 1;
};

}  // namespace win

#include "platform/win/window_manager.h"

#include <algorithm>

namespace win {

const WindowManager::Window* WindowManager::Find(HWND window) const {
  const auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.handle == window; });
  return it == windows_.end() ? nullptr : &*it;
}

HWND WindowManager::Create(WindowProc proc, Kind kind) {
  // Handles are handed out round the 16-bit range, not reused at once, so
  // a message still queued for a destroyed window never reaches a new one.
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    const HWND candidate = next_;
    next_ = next_ >= 0xFFFE ? 1 : HWND(next_ + 1);
    if (Find(candidate)) continue;
    windows_.push_back(Window{candidate, std::move(proc), kind});
    return candidate;
  }
  return 0;
}

bool WindowManager::Destroy(HWND window) {
  const auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.handle == window; });
  if (it == windows_.end()) return false;
  windows_.erase(it);
  return true;
}

bool WindowManager::IsWindow(HWND window) const { return window != 0 && Find(window) != nullptr; }

LRESULT WindowManager::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    std::vector<HWND> targets;
    for (const Window& w : windows_)
      if (w.kind == Kind::TopLevel) targets.push_back(w.handle);
    for (const HWND target : targets) Send(target, message, wParam, lParam);
    return 0;
  }
  const Window* w = Find(window);
  if (!w) return 0;
  // A copy: the procedure may destroy its own window while it runs.
  const WindowProc proc = w->proc;
  return proc(window, message, wParam, lParam);
}

bool WindowManager::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return false;
  posted_.push_back(Posted{window, message, wParam, lParam});
  return true;
}

std::size_t WindowManager::DispatchPosted() {
  std::size_t delivered = 0;
  while (!posted_.empty()) {
    const Posted m = posted_.front();
    posted_.pop_front();
    if (!IsWindow(m.window)) continue;
    Send(m.window, m.message, m.wParam, m.lParam);
    ++delivered;
  }
  return delivered;
}

}  // namespace win

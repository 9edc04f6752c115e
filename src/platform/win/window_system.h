#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/atom_table.h"
#include "platform/win/global_heap.h"
#include "platform/win/window_manager.h"

namespace win {

// What the platform keeps for all programs at once: the windows and their
// message queue, the global atoms and the global heap. The process has one
// (the stand-in for the platform itself); tests install a fresh one for a
// scope.
struct WindowSystem {
  WindowManager windows;
  AtomTable atoms;
  GlobalHeap heap;
};

WindowSystem& CurrentWindowSystem();

class ScopedWindowSystem {
 public:
  ScopedWindowSystem();
  ~ScopedWindowSystem();
  ScopedWindowSystem(const ScopedWindowSystem&) = delete;
  ScopedWindowSystem& operator=(const ScopedWindowSystem&) = delete;
  WindowSystem* operator->() { return &CurrentWindowSystem(); }

 private:
  std::unique_ptr<WindowSystem> previous_;
};

// Called after every message successfully posted, so that a graphical event
// loop can arrange for DispatchPostedMessages to run soon (on its own
// thread, the user-interface thread). Empty: posted messages wait for an
// explicit dispatch.
void SetPostedMessageNotifier(std::function<void()> notifier);

// The platform's calls, on the current window system.
HWND CreateMessageWindow(WindowProc proc, WindowManager::Kind kind = WindowManager::Kind::TopLevel);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
std::size_t DispatchPostedMessages();

ATOM GlobalAddAtom(std::string_view name);
ATOM GlobalDeleteAtom(ATOM atom);
ATOM GlobalFindAtom(std::string_view name);
std::optional<std::string> GlobalGetAtomName(ATOM atom);

HGLOBAL GlobalAlloc(unsigned flags, std::size_t size);
char* GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);

}  // namespace win

/*
 * Holds the one current window system and forwards the platform's free functions to its windows,
 * atoms and heap. Each call looks the system up anew, so swapping it through ScopedWindowSystem
 * redirects later calls at once. The posted-message notifier is kept apart from the system and
 * stays in force across such a swap.
 */
#include "platform/win/window_system.h"

namespace win {

// The platform's process-wide state lives here and nowhere else.
namespace {
std::unique_ptr<WindowSystem>& Installed() {
  static std::unique_ptr<WindowSystem> system = std::make_unique<WindowSystem>();
  return system;
}
std::function<void()>& Notifier() {
  static std::function<void()> notifier;
  return notifier;
}
}  // namespace

WindowSystem& CurrentWindowSystem() { return *Installed(); }

// Takes the installed system out before putting a fresh one in, so handles, atoms and blocks made
// earlier mean nothing inside the scope. Nested scopes have to end in reverse order, since each
// puts back what it found.
ScopedWindowSystem::ScopedWindowSystem() : previous_(std::move(Installed())) {
  Installed() = std::make_unique<WindowSystem>();
}

// Destroys the scope's own system, with messages still queued in it.
ScopedWindowSystem::~ScopedWindowSystem() { Installed() = std::move(previous_); }

void SetPostedMessageNotifier(std::function<void()> notifier) { Notifier() = std::move(notifier); }

HWND CreateMessageWindow(WindowProc proc, WindowManager::Kind kind) {
  return CurrentWindowSystem().windows.Create(std::move(proc), kind);
}
bool DestroyWindow(HWND window) { return CurrentWindowSystem().windows.Destroy(window); }
bool IsWindow(HWND window) { return CurrentWindowSystem().windows.IsWindow(window); }

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CurrentWindowSystem().windows.Send(window, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!CurrentWindowSystem().windows.Post(window, message, wParam, lParam)) return false;
  // The message is already queued when the notifier runs, so a dispatch it arranges will find it.
  // Calling a copy lets the notifier replace itself through SetPostedMessageNotifier while it
  // runs.
  if (const std::function<void()> notify = Notifier()) notify();
  return true;
}

std::size_t DispatchPostedMessages() { return CurrentWindowSystem().windows.DispatchPosted(); }

ATOM GlobalAddAtom(std::string_view name) { return CurrentWindowSystem().atoms.Add(name); }
ATOM GlobalDeleteAtom(ATOM atom) { return CurrentWindowSystem().atoms.Delete(atom); }
ATOM GlobalFindAtom(std::string_view name) { return CurrentWindowSystem().atoms.Find(name); }
std::optional<std::string> GlobalGetAtomName(ATOM atom) { return CurrentWindowSystem().atoms.Name(atom); }

HGLOBAL GlobalAlloc(unsigned flags, std::size_t size) { return CurrentWindowSystem().heap.Alloc(flags, size); }
char* GlobalLock(HGLOBAL block) { return CurrentWindowSystem().heap.Lock(block); }
bool GlobalUnlock(HGLOBAL block) { return CurrentWindowSystem().heap.Unlock(block); }
HGLOBAL GlobalFree(HGLOBAL block) { return CurrentWindowSystem().heap.Free(block); }
std::size_t GlobalSize(HGLOBAL block) { return CurrentWindowSystem().heap.Size(block); }

}  // namespace win

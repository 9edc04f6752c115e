/*
 * Plays the Program Manager's part in DDE: clients ask it to create groups and add items, and it
 * writes them to the desktop's menu. The main window only receives WM_DDE_INITIATE; Initiate then
 * makes one hidden window per conversation, and its handle is the key in conversations_. Messages
 * to that window go through ConversationProc to Execute, which parses a block of commands, and to
 * Carry, which performs each one. Every conversation remembers its current group, so a CreateGroup
 * must succeed before an AddItem can. End removes a conversation together with its window.
 */
#include "platform/win/program_manager.h"

#include <sys/stat.h>

#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/win/dde.h"
#include "platform/win/desktop_apps.h"
#include "platform/win/icon_theme.h"
#include "platform/win/window_system.h"

namespace win {

namespace {

constexpr const char* kProgman = "PROGMAN";

bool Names(ATOM atom, const char* expected) {
  if (atom == 0) return true;  // left open: any service, any topic
  const auto name = GlobalGetAtomName(atom);
  return name && dos::EqualIgnoringAsciiCase(*name, expected);
}

bool IsCommand(const DdeCommand& c, const char* name, std::size_t minArgs, std::size_t maxArgs) {
  return dos::EqualIgnoringAsciiCase(c.name, name) && c.args.size() >= minArgs && c.args.size() <= maxArgs;
}

// Checks names and argument counts only; whether a command can be carried out shows in Carry.
bool Known(const DdeCommand& c) { return IsCommand(c, "CreateGroup", 1, 1) || IsCommand(c, "AddItem", 1, 2); }

// Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole text is the
// file name.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  // "/opt/app/run" gives "/opt/app"; for "/run" the cut is at 0, and the root must be kept as "/".
  return cut == 0 ? "/" : path.substr(0, cut);
}

// The file name without its extension, with its first letter in capitals:
// the program "holmvale" shows as "Holmvale".
std::string Title(const std::string& fileName) {
  // A leading dot starts no extension: "setup.bin" becomes "Setup", but ".setup" stays whole.
  const std::size_t dot = fileName.find_last_of('.');
  std::string base = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  if (!base.empty() && base[0] >= 'a' && base[0] <= 'z') base[0] = char(base[0] - 'a' + 'A');
  return base;
}

std::string Extension(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : dos::LowerAscii(fileName.substr(dot + 1));
}

}  // namespace

std::optional<MenuItem> MenuItemForFile(const std::string& hostPath, const std::string& givenName) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const std::string fileName = FileNameOf(hostPath);
  MenuItem item;
  // The owner's execute bit is tested before the extension, so an executable file named ".hlp"
  // still becomes a program item.
  if (st.st_mode & S_IXUSR) {
    item.name = Title(fileName);
    // An installed program has its own icon under its file's name
    // ("holmvale"); any other shows the generic program picture.
    item.icon = IconThemeHas(fileName) ? fileName : "application-x-executable";
    item.argv = {hostPath};
    item.workingDirectory = DirectoryOf(hostPath);
  } else if (Extension(fileName) == "hlp") {
    // The program's help file is a web page: the desktop's web browser
    // shows it, where the desktop names one.
    item.name = Title(fileName) + " Help";
    item.icon = "help-browser";
    // This stays in force when no browser is named or its Exec line yields no arguments.
    item.argv = {"xdg-open", hostPath};
    // A terminal program is no help viewer from a menu; xdg-open decides then.
    if (const auto browser = DefaultAppForMimeType("text/html"); browser && !browser->terminal)
      if (auto argv = ExecArgv(browser->exec, hostPath)) item.argv = std::move(*argv);
  } else {
    item.name = fileName;
    item.icon = "text-x-generic";
    item.argv = {"xdg-open", hostPath};
  }
  if (!givenName.empty()) item.name = givenName;
  return item;
}

ProgramManager::ProgramManager() {
  // The callback holds this, so the window must not outlive the object; the destructor destroys
  // it.
  window_ = CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) { return MainProc(m, w, l); });
}

ProgramManager::~ProgramManager() {
  // End erases the entry, so begin() is taken afresh on each pass. The client is told while the
  // conversation's window still exists.
  while (!conversations_.empty()) {
    const auto it = conversations_.begin();
    PostMessage(it->second.client, WM_DDE_TERMINATE, it->first, 0);
    End(it->first);
  }
  DestroyWindow(window_);
}

LRESULT ProgramManager::MainProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DDE_INITIATE) Initiate(HWND(wParam), lParam);
  return 0;
}

void ProgramManager::Initiate(HWND client, LPARAM lParam) {
  // A request for another service or topic is left without an answer, since other servers may be
  // the ones meant.
  if (!Names(LOWORD(lParam), kProgman) || !Names(HIWORD(lParam), kProgman) || !IsWindow(client)) return;
  const auto where = MenuLocationsFromEnvironment();
  if (!where) return;
  DesktopMenu menu(*where);
  // When the menu cannot be written the client gets no answer at all, rather than a conversation
  // in which its commands would fail.
  if (!menu.Available()) return;
  const HWND self = CreateMessageWindow(
      [this](HWND me, UINT m, WPARAM w, LPARAM l) { return ConversationProc(me, m, w, l); },
      WindowManager::Kind::Hidden);
  if (!self) return;
  // Entered before the acknowledgement goes out: ConversationProc drops messages for windows that
  // are not in the map, and the client may reply as soon as it knows the handle.
  conversations_.emplace(self, Conversation{client, std::move(menu), std::nullopt});
  // The answer carries atoms of its own; the client deletes them.
  SendMessage(client, WM_DDE_ACK, self, MAKELPARAM(GlobalAddAtom(kProgman), GlobalAddAtom(kProgman)));
}

LRESULT ProgramManager::ConversationProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto it = conversations_.find(self);
  if (it == conversations_.end()) return 0;
  Conversation& c = it->second;
  const HWND sender = HWND(wParam);
  switch (message) {
    case WM_DDE_EXECUTE: {
      const HGLOBAL commands = HIWORD(lParam);
      // A sender other than the conversation's client gets status 0, and its commands are not run.
      const std::uint16_t status = sender == c.client ? Execute(c, commands) : 0;
      // The client frees the block when the acknowledgement reaches it; when
      // it cannot be told, the block is freed here.
      if (!PostMessage(sender, WM_DDE_ACK, self, MAKELPARAM(status, commands))) GlobalFree(commands);
      break;
    }
    case WM_DDE_TERMINATE:
      if (sender == c.client) {
        PostMessage(c.client, WM_DDE_TERMINATE, self, 0);
        // c refers into the map entry that End erases, so it must not be used after this call.
        End(self);
      }
      break;
    case WM_DDE_REQUEST:
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
    case WM_DDE_POKE:
      // Refused; the item atom goes back with the refusal.
      PostMessage(sender, WM_DDE_ACK, self, MAKELPARAM(0, HIWORD(lParam)));
      break;
    default:
      break;
  }
  return 0;
}

std::uint16_t ProgramManager::Execute(Conversation& c, HGLOBAL commands) {
  const std::size_t size = GlobalSize(commands);
  const char* bytes = GlobalLock(commands);
  if (!bytes) return 0;
  const std::string_view block(bytes, size);
  // The block may be larger than its text: what follows the first zero byte is ignored, and a
  // block without one is refused.
  const std::size_t end = block.find('\0');
  std::optional<std::vector<DdeCommand>> parsed;
  if (end != std::string_view::npos) parsed = ParseDdeCommands(block.substr(0, end));
  GlobalUnlock(commands);
  if (!parsed) return 0;
  // The whole block is checked before anything is carried out, so an unknown command leaves the
  // menu untouched. A command that fails in the second loop does not undo those before it.
  for (const DdeCommand& command : *parsed)
    if (!Known(command)) return 0;
  for (const DdeCommand& command : *parsed)
    if (!Carry(c, command)) return 0;
  return DDE_FACK;
}

bool ProgramManager::Carry(Conversation& c, const DdeCommand& command) {
  if (IsCommand(command, "CreateGroup", 1, 1)) {
    if (!c.menu.CreateGroup(command.args[0])) return false;
    // Set only after success: a CreateGroup that fails leaves the earlier group current.
    c.currentGroup = command.args[0];
    return true;
  }
  if (!c.currentGroup) return false;
  std::string dosPath;
  try {
    dosPath = dos::System().ExpandFileName(command.args[0]);
  } catch (const dos::EInOutError&) {
    return false;
  }
  const auto host = dos::System().HostPath(dosPath);
  if (!host) return false;
  // The second argument, when given, is the name shown; an empty one keeps the name made from the
  // file.
  const auto item = MenuItemForFile(*host, command.args.size() > 1 ? command.args[1] : std::string());
  // The file name is the item's key, so adding a file of the same name from another directory
  // replaces the earlier item in that group.
  return item && c.menu.AddItem(*c.currentGroup, FileNameOf(*host), *item);
}

void ProgramManager::End(HWND self) {
  // Erased first, so that a message arriving while the window is destroyed finds no conversation.
  // self is a copy, which matters because callers pass the map's own key.
  conversations_.erase(self);
  DestroyWindow(self);
}

}  // namespace win

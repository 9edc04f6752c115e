#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/dde_commands.h"
#include "platform/win/desktop_menu.h"
#include "platform/win/win_types.h"

namespace win {

// The Program Manager stand-in: a top-level window that answers DDE
// initiations on service and topic "PROGMAN" (either may be left open with
// atom 0) when the desktop has a freedesktop menu it can write, and carries
// out the execute commands of each conversation on that menu:
//   [CreateGroup(name)]        makes or updates the group and makes it the
//                              conversation's current group;
//   [AddItem(file[,name])]     adds the file to the current group. `file`
//                              is one DOS path on a host drive (the whole
//                              argument, spaces included; no arguments
//                              follow it). A program (a file the owner may
//                              execute) is started directly in its own
//                              directory; any other file is opened with the
//                              desktop's default application (xdg-open).
// An execute is acknowledged positively when every command was carried
// out. It is refused (negative acknowledge) when the text is malformed or
// holds a command this stand-in does not know or with arguments it does
// not take, in which case nothing is carried out, and when a command
// fails (no current group, a file that is missing or not on a host drive),
// in which case the commands before it stay done. Other DDE requests are
// refused. Each conversation has a hidden window of its own; a terminate
// from the client is answered with a terminate and ends it.
class ProgramManager {
 public:
  // Starts: creates the Program Manager window on the current window system.
  ProgramManager();
  // Ends every open conversation (posting terminates) and destroys the windows.
  ~ProgramManager();
  ProgramManager(const ProgramManager&) = delete;
  ProgramManager& operator=(const ProgramManager&) = delete;

  HWND Window() const { return window_; }
  std::size_t OpenConversations() const { return conversations_.size(); }

 private:
  struct Conversation {
    HWND client = 0;
    DesktopMenu menu;
    std::optional<std::string> currentGroup;
  };

  LRESULT MainProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ConversationProc(HWND self, UINT message, WPARAM wParam, LPARAM lParam);
  void Initiate(HWND client, LPARAM lParam);
  std::uint16_t Execute(Conversation& c, HGLOBAL commands);
  bool Carry(Conversation& c, const DdeCommand& command);
  void End(HWND self);

  HWND window_ = 0;
  std::map<HWND, Conversation> conversations_;
};

// The menu item the stand-in makes for a host file: its name, icon, how it
// is started. Nothing when the path names no regular file.
std::optional<MenuItem> MenuItemForFile(const std::string& hostPath, const std::string& givenName);

}  // namespace win

#pragma once
#include <optional>
#include <string>
#include <vector>

namespace win {

// The desktop's applications and its MIME defaults, read through GIO, the
// library the desktops themselves use for it: desktop entries of every
// data directory (TryExec, Hidden, OnlyShowIn and NotShowIn applied), the
// mimeapps.list files of every kind (desktop-specific lists such as
// xfce-mimeapps.list, [Default Applications], [Added Associations],
// [Removed Associations]) and the types applications list in MimeType=.

struct DesktopApp {
  std::string id;          // "org.gnome.TextEditor.desktop"
  std::string name;        // Name
  std::string icon;        // a theme icon name or an absolute file; empty when none
  std::string exec;        // Exec: field codes and quoting kept, string escapes undone
  std::string executable;  // the program it runs, as the entry names it
  std::string printExec;   // Exec of its "print" desktop action; empty when it has none
  bool terminal = false;   // Terminal=true: shows nothing without a terminal
  bool opensFiles = false; // takes files or URLs to open
  bool shown = true;       // offered on the current desktop (OnlyShowIn, NotShowIn)
};

// Every installed application.
std::vector<DesktopApp> InstalledApps();

// The application that opens a MIME type: the desktop's default for it
// (its parent types included), else the first one recommended for it.
std::optional<DesktopApp> DefaultAppForMimeType(const std::string& mimeType);

// The installed application that runs a program: the same file, or else
// the same base name ("gedit" for /usr/bin/gedit).
std::optional<DesktopApp> AppForProgram(const std::string& program);

// Starts an application with one file through GIO (terminal, startup
// notification and D-Bus activation as the desktop does them; the working
// directory is the entry's Path or ours). False when it cannot be started.
bool LaunchDesktopApp(const std::string& id, const std::string& hostFile);

// A text that changes whenever the installed applications, the defaults
// or the MIME database may have changed (dates and sizes of their files).
std::string DesktopFingerprint();

// The argument vector of an Exec value with a file: %f and %u (and %F, %U)
// become the file as one argument, %% a "%", other field codes vanish; the
// quoting of the Desktop Entry rules is undone. No shell is involved.
// Nothing when the value cannot be split (an unterminated quote).
std::optional<std::vector<std::string>> ExecArgv(const std::string& exec, const std::string& file);

// The argument vector that opens a file in an application: its Exec
// (ExecArgv), behind the desktop's terminal for a terminal application.
// Nothing when it cannot be split or no terminal is installed.
std::optional<std::vector<std::string>> AppArgv(const DesktopApp& app, const std::string& file);

// The program file a bare command name runs: searched in $PATH. Empty when
// no executable file of that name is found.
std::string FindInPath(const std::string& name);

}  // namespace win

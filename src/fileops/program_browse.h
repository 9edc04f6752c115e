#pragma once
#include <optional>
#include <string>

class QWidget;

// The Browse dialog of the dialogs that ask for a program (title "Browse",
// object name "BrowseDlg", through the modal seam): its "Programs" filter
// shows directories and program files (an extension of .exe, .com, .bat or
// .pif, or a regular file with execute permission), "All Files" shows
// everything; the file must exist. The DOS path of the chosen file, or
// nothing when cancelled.
std::optional<std::string> BrowseForProgram(QWidget* owner);

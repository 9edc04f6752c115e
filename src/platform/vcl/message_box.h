#pragma once
#include <QString>
#include <string>

#include "platform/vcl/modal_seam.h"

namespace vcl {

// The class library's message dialog: an icon for the type, the text, the
// buttons in the library's order (Yes, No, OK, Cancel, Abort, Retry, Ignore,
// All, Help); the caption is the type's word ("Warning", "Error",
// "Information", "Confirm"; the application title for mtCustom). Returns
// the modal result of the button pressed (mrCancel when closed otherwise).
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// Shows a message request on the screen, bypassing the seam (the seam's
// own "show" step). The box is at least CaptionWidth of its caption wide,
// so the window manager shows the whole caption; an empty caption is
// replaced by the application's title.
int ShowMessageBox(const ModalRequest& request);
// The width a box needs for its caption to stand whole in the title bar.
int CaptionWidth(const QString& caption);

// The platform's message box with its MB_ flags; returns IDOK (1) to IDNO (7).
enum : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_ABORTRETRYIGNORE = 0x02,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_RETRYCANCEL = 0x05,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
};
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

// What MessageBox's flags ask for, as a message dialog's type and buttons.
TMsgDlgType MessageBoxType(unsigned flags);
TMsgDlgButtons MessageBoxButtons(unsigned flags);

}  // namespace vcl

#pragma once
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vcl {

// Modal results, as the class library numbers them (and the Windows
// message box's IDOK..IDNO, which share the numbers).
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbHelp = 1u << 4,
  mbAbort = 1u << 5,
  mbRetry = 1u << 6,
  mbIgnore = 1u << 7,
  mbAll = 1u << 8,
};
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbRetryCancel = mbRetry | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// One modal question the program is about to ask: a message box, the
// application's error box, a dialog form, a common dialog, a drag (which
// runs its own modal loop until the button is released), or the start of
// another program (so tests record what would be launched).
struct ModalRequest {
  enum Kind { Message, Error, Form, CommonDialog, Drag, Launch };
  Kind kind = Message;
  std::string caption;
  std::string text;
  TMsgDlgType type = mtInformation;
  TMsgDlgButtons buttons = mbOK;  // message boxes: the buttons offered
  std::string name;               // forms and common dialogs: the object's name
  QWidget* widget = nullptr;      // forms and common dialogs: the dialog itself, to fill in
  int helpContext = 0;
  // Launch: the program and its arguments, and the working directory (host).
  std::vector<std::string> argv;
  std::string directory;
};

// The request of the class library's message dialog (kind Message): the
// type's word as its caption ("Warning", "Error", "Information",
// "Confirm"; empty for mtCustom, which the box captions with the program's
// title), the text, the buttons (none given: OK). The one home of these
// captions, for the window's boxes and for the code that asks without one.
ModalRequest MessageRequest(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// The answer a request gets where no one can be asked (no window, no
// script): OK when OK is its only button, else Cancel, or No when it offers
// no Cancel.
int UnaskedAnswer(const ModalRequest& request);

// The one seam every modal box, dialog and common dialog goes through.
// Normally it shows the real thing; a test installs a script that answers
// instead (it may fill a form's fields through `widget` first) and records
// what was asked.
class ModalSeam {
 public:
  using Script = std::function<int(const ModalRequest&)>;

  // Installs a script (or removes it with an empty function); returns the previous one.
  static Script SetScript(Script script);
  static bool Scripted();

  // Asks: the script's answer when one is installed, else show().
  static int Run(const ModalRequest& request, const std::function<int()>& show);
};

}  // namespace vcl

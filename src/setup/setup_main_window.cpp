/*
 * Shows the setup dialog and carries out the installation from its OK button: check the path, make
 * the directory, copy the files, then ask Program Manager for a group over DDE. Pending messages
 * are processed during the copy, so installing_ and closeRequested_ hold off a second start and
 * delay a close. The DDE part runs through a separate message window, handle_, whose replies reach
 * WndProc; DdeState tells which request a reply belongs to, and ProgManWnd is the partner while a
 * conversation is open.
 */
#include "setup/setup_main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <cstring>

#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"
#include "platform/vcl/window_message_pump.h"
#include "platform/win/dde.h"
#include "platform/win/dde_commands.h"
#include "platform/win/program_files.h"
#include "platform/win/system_info.h"
#include "platform/win/window_system.h"
#include "setup/install_files.h"

namespace {

constexpr int kClientWidth = 427;
constexpr int kClientHeight = 325;

constexpr const char* kProgman = "PROGMAN";

// The execute commands, each argument in the command syntax's quoting
// where it needs it (a plain path goes as it is).
std::string CommandText(const char* name, const std::string& arg) {
  // Gives one bracketed command, such as [AddItem(C:\holmvale)]; DdeExecute strings several of
  // them together in a single message.
  return std::string("[") + name + "(" + win::QuoteDdeArgument(arg) + ")]";
}

void Warn(const std::string& text) {
  // The default cursor is set first, so that a busy cursor does not stay over the message box.
  vcl::Screen::SetCursor(vcl::crDefault);
  vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOK, 0);
}

QFont FontOf(const QStringList& families, int pixels, bool bold = false) {
  QFont f;
  f.setFamilies(families);
  // Sized in pixels like the controls' fixed geometry, so text and boxes keep their proportion.
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

}  // namespace

// A fixed border and only the system menu: no minimise, maximise or resize.
TSetupMain::TSetupMain(QWidget* parent)
    : vcl::Form(parent, "SetupMain", "Holmvale Setup", {kClientWidth, kClientHeight},
                Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setFont(FontOf({"System", "Sans Serif"}, 13));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, vcl::clSilver());
  pal.setColor(QPalette::Button, vcl::clSilver());
  setPalette(pal);
  setAutoFillBackground(true);
  BuildControls();

  vcl::InstallWindowMessagePump();
  // The callback holds this, so the message window must not outlive the object; the destructor
  // destroys it.
  handle_ = win::CreateMessageWindow([this](win::HWND, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return WndProc(m, w, l);
  });
  // Fills in fields that BuildControls has made, so it has to come after it.
  FormCreate();
}

TSetupMain::~TSetupMain() {
  // Ending an open conversation posts a message with handle_ as the sender, so this comes before
  // the window is destroyed.
  FormDestroy();
  win::DestroyWindow(handle_);
}

// Every control gets this window, directly as its parent or through AddButton, at a fixed position
// within the client size of 427 by 325.
void TSetupMain::BuildControls() {
  Title = new QLabel("Holmvale Setup", this);
  Title->setObjectName("Title");
  Title->setFont(FontOf({"Erie", "Serif"}, 32, true));
  QPalette navy = Title->palette();
  navy.setColor(QPalette::WindowText, vcl::clNavy());
  Title->setPalette(navy);
  Title->setGeometry(16, 8, 395, 42);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setLineWidth(1);
  Bevel1->setGeometry(16, 56, 395, 196);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setFrameStyle(QFrame::NoFrame);
  Memo1->setReadOnly(true);
  // Without focus the read-only text acts as a label and is no stop for the Tab key.
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->document()->setDocumentMargin(0);
  QPalette silver = Memo1->palette();
  silver.setColor(QPalette::Base, vcl::clSilver());
  Memo1->setPalette(silver);
  Memo1->setPlainText(
      "Holmvale will be installed into the directory specified \n"
      "below in the 'Install Directory' item.\n"
      "\n"
      "To create a Program Manager group item for Holmvale,\n"
      "check the box labeled 'Create Program Group'.\n");
  Memo1->setGeometry(28, 66, 371, 100);

  Label1 = new QLabel("Install Directory:", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(28, 170, 200, 16);

  PathEdit = new QLineEdit(this);
  PathEdit->setObjectName("PathEdit");
  PathEdit->setGeometry(28, 188, 371, 24);

  GroupCheck = new QCheckBox("Create Program Group", this);
  GroupCheck->setObjectName("GroupCheck");
  GroupCheck->setChecked(true);
  GroupCheck->setGeometry(28, 222, 250, 20);

  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setGeometry(16, 260, 395, 18);

  OKBtn = AddButton(vcl::ButtonKind::OK, {116, 286, 89, 30}, [this] { OKBtnClick(); });
  OKBtn->setObjectName("OKBtn");
  OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {222, 286, 89, 30}, [this] { CancelBtnClick(); });
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  CancelBtn->setAutoDefault(false);

  PathEdit->setFocus();
}

void TSetupMain::FormCreate() {
  PathEdit->setText("C:\\holmvale");
  StatusLabel->clear();
}

void TSetupMain::SetStatus(const std::string& text) {
  StatusLabel->setText(vcl::ToQ(text));
  // Painted at once, because the step that follows may run for a while before control returns to
  // the event loop.
  StatusLabel->repaint();
}

void TSetupMain::OKBtnClick() {
  // Messages are processed while files are copied; a second press then
  // does not start a second installation inside the first.
  if (installing_) return;
  // Clears the flag on every way out, including the early return below and an exception.
  struct Installing {
    bool& flag;
    explicit Installing(bool& f) : flag(f) { flag = true; }
    ~Installing() { flag = false; }
  } installing(installing_);
  bool ok = true;

  // Empty when the installer's directory has no DOS path; the same-directory test further down is
  // then skipped and CopyFiles is called.
  const auto programDir = dos::System().DosPathOfHost(win::ProgramDirectory());
  std::string S = programDir.value_or(std::string());
  if (!S.empty() && S.back() != '\\' && S.back() != ':') S += '\\';

  std::string P = vcl::FromQ(PathEdit->text());
  // Later steps add their own backslash, so one at the end is removed: "C:\holmvale\" becomes
  // "C:\holmvale" and "C:\" becomes "C:". The field shows the shortened path.
  if (!P.empty() && P.back() == '\\') {
    P.pop_back();
    PathEdit->setText(vcl::ToQ(P));
  }

  // A desktop menu entry cannot start a program whose path holds "=" (the
  // entry format forbids it in a program's name) or "%" (desktops look the
  // program up before its escapes are decoded): refused before anything
  // is copied, rather than installed without its menu entries.
  if (GroupCheck->isChecked()) {
    // A path with no host equivalent skips this check and goes on to the directory step.
    const std::optional<std::string> host = dos::System().HostPath(P);
    if (host && host->find_first_of("=%") != std::string::npos) {
      Warn("The directory " + P + " cannot hold a program for the desktop's menus: its path contains \"=\" or "
           "\"%\". Choose another directory, or install without a program group.");
      SetStatus("Installation incomplete");
      return;
    }
  }

  if (!InstallDirectoryExists(P)) {
    SetStatus("Creating Directory...");
    try {
      // Raised inside the try, so an empty path ends in the same warning as a directory that
      // cannot be made.
      if (P.empty()) dos::RaiseInOutError(dos::dePathNotFound);
      dos::System().MkDir(P);
    } catch (const dos::EInOutError&) {
      ok = false;
      Warn("Unable to create directory.  Make sure path name is valid.");
    }
  }

  if (ok) {
    SetStatus("Copying Files...");
    // Started from the install directory itself: the files are already there.
    if (!(programDir && SameDirectory(S, P + "\\")) && !CopyFiles(P)) {
      ok = false;
      Warn("Unable to copy all files.  Make sure path name is valid.");
    }
  }

  if (ok && GroupCheck->isChecked()) {
    SetStatus("Creating Program Group...");
    // Trouble with the group brings its own warning and leaves ok as it is, since the files are
    // already in place by then.
    CreateProgramGroup(P);
  }

  if (!ok) {
    SetStatus("Installation incomplete");
  } else {
    SetStatus("");
    vcl::MessageDlg("Installation of Holmvale is complete.", vcl::mtInformation, vcl::mbOK, 0);
    // The same flag that closeEvent sets, so a finished installation and a close requested during
    // the work both end at the test below. After a failure without such a request the window stays
    // open for another try.
    closeRequested_ = true;
  }
  // Cleared by hand before close(), because closeEvent refuses to close while it is set and the
  // guard would clear it only on return.
  installing_ = false;
  if (closeRequested_) close();
}

// Copies the program file and then the help file, stopping at the first that has no DOS path or
// fails. The caller gives the warning, after the cursor has been restored.
bool TSetupMain::CopyFiles(const std::string& P) {
  vcl::Screen::SetCursor(vcl::crHourGlass);
  bool copied = true;
  for (const char* file : {kProgramFile, kHelpFile}) {
    if (!copied) break;
    // Beside the installer, or where an install into a prefix put the file.
    const auto source = dos::System().DosPathOfHost(win::ProgramFile(file));
    if (!source) {
      copied = false;
      break;
    }
    try {
      // Processing messages between blocks keeps the window responsive, and lets a press of OK or
      // a close request arrive in the middle of a copy.
      CopyOneFile(*source, P, [] { vcl::Application::ProcessMessages(); });
    } catch (const dos::EInOutError&) {
      copied = false;
    }
  }
  vcl::Screen::SetCursor(vcl::crDefault);
  return copied;
}

void TSetupMain::CancelBtnClick() { close(); }

// Dismissing the dialog this way also goes through close(), so closeEvent can hold it back during
// an installation.
void TSetupMain::reject() { close(); }

void TSetupMain::closeEvent(QCloseEvent* event) {
  if (installing_) {
    // The request is remembered, and OKBtnClick acts on it when its work is done.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

void TSetupMain::FormDestroy() {
  if (ProgManWnd) DdeTerminate();
}

void TSetupMain::CreateProgramGroup(const std::string& P) {
  DdeInitiate();
  DdeExecute(P);
  DdeTerminate();
}

// Broadcasts the request with SendMessage, which returns only after the windows have handled it.
// An acknowledgement sent in reply therefore reaches DdeAcknowledge during the call, which is why
// DdeState is set first and ProgManWnd can be tested right after.
void TSetupMain::DdeInitiate() {
  DdeState = win::WM_DDE_INITIATE;
  const win::ATOM service = win::GlobalAddAtom(kProgman);
  const win::ATOM topic = win::GlobalAddAtom(kProgman);
  win::SendMessage(win::HWND_BROADCAST, win::WM_DDE_INITIATE, handle_, win::MAKELPARAM(service, topic));
  // These are the references taken above; the atoms that come with an acknowledgement are released
  // in DdeAcknowledge.
  win::GlobalDeleteAtom(service);
  win::GlobalDeleteAtom(topic);
  // Zero means no request is pending, which DdeExecute requires before it sends.
  DdeState = 0;
  if (!ProgManWnd) Warn("Cannot establish DDE link to Program Manager.");
}

void TSetupMain::DdeExecute(const std::string& P) {
  bool posted = false;
  if (ProgManWnd && DdeState == 0) {
    const std::string commands = CommandText("CreateGroup", kGroupName) + CommandText("AddItem", P + "\\" + kProgramFile) +
                                 CommandText("AddItem", P + "\\" + kHelpFile);
    // Exactly the text and its terminating zero.
    const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_DDESHARE, commands.size() + 1);
    if (char* bytes = win::GlobalLock(block)) {
      std::memcpy(bytes, commands.c_str(), commands.size() + 1);
      win::GlobalUnlock(block);
      posted = win::PostMessage(ProgManWnd, win::WM_DDE_EXECUTE, handle_, win::MAKELPARAM(0, block));
      // Once posted, the block has to live until the acknowledgement, where DdeAcknowledge frees
      // it. If posting failed no acknowledgement will come, so it is freed here.
      if (posted)
        DdeState = win::WM_DDE_EXECUTE;
      else
        win::GlobalFree(block);
    }
  }
  if (!posted) Warn("Program Manager DDE execute failed.");
  // Gives an acknowledgement that is already waiting the chance to be handled before
  // CreateProgramGroup ends the conversation.
  vcl::Application::ProcessMessages();
}

void TSetupMain::DdeTerminate() {
  const win::HWND partner = ProgManWnd;
  // Cleared before the message is posted, so the partner's own terminate message no longer matches
  // in WndProc and is not answered again.
  ProgManWnd = 0;
  if (win::IsWindow(partner)) win::PostMessage(partner, win::WM_DDE_TERMINATE, handle_, 0);
}

win::LRESULT TSetupMain::WndProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_DDE_ACK:
      DdeAcknowledge(wParam, lParam);
      break;
    case win::WM_DDE_TERMINATE:
      // A terminate from the current partner is answered with one; from any other window it is
      // ignored.
      if (ProgManWnd && win::HWND(wParam) == ProgManWnd) DdeTerminate();
      break;
    default:
      break;
  }
  return 0;
}

// What lParam carries depends on the request: two atoms after an initiate, but a status word and
// the command block's handle after an execute. With no request pending, an acknowledgement is
// ignored.
void TSetupMain::DdeAcknowledge(win::WPARAM wParam, win::LPARAM lParam) {
  if (DdeState == win::WM_DDE_INITIATE) {
    // Only one Program Manager is talked to; any other that answers is let go.
    if (!ProgManWnd)
      ProgManWnd = win::HWND(wParam);
    else
      win::PostMessage(win::HWND(wParam), win::WM_DDE_TERMINATE, handle_, 0);
    win::GlobalDeleteAtom(win::LOWORD(lParam));
    win::GlobalDeleteAtom(win::HIWORD(lParam));
  } else if (DdeState == win::WM_DDE_EXECUTE) {
    win::GlobalFree(win::HIWORD(lParam));
    DdeState = 0;
    activateWindow();
    // A refused execute made no group: say so, as for an execute that
    // could not be sent.
    if (!(win::LOWORD(lParam) & win::DDE_FACK)) Warn("Program Manager DDE execute failed.");
  }
}

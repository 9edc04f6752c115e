#pragma once
#include <cstdint>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/win/win_types.h"

class QCheckBox;
class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The installer's one window. OK creates the install directory named in
// PathEdit, copies the file manager's program file and help file into it
// from the installer's own directory (the help file from the installed data
// directory when the installer runs from an installed prefix), and, when GroupCheck is checked, has
// Program Manager make a "Holmvale" group with an item for each by a DDE
// conversation. On success the window says so and closes; otherwise it
// stays open (status "Installation incomplete") for another try. Cancel
// closes it. Closing while an installation runs waits until it has ended.
class TSetupMain : public vcl::Form {
  Q_OBJECT

 public:
  explicit TSetupMain(QWidget* parent = nullptr);
  ~TSetupMain() override;

  // The form's controls.
  QLabel* Title;
  QFrame* Bevel1;
  QPlainTextEdit* Memo1;
  QLabel* Label1;
  QLineEdit* PathEdit;
  QCheckBox* GroupCheck;
  QLabel* StatusLabel;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // Event handlers.
  void FormCreate();
  void OKBtnClick();
  void CancelBtnClick();
  void FormDestroy();

  // The window's handle for window messages (the DDE conversation).
  win::HWND Handle() const { return handle_; }

  // The files installed, in order: the program file and the help file.
  static constexpr const char* kProgramFile = "holmvale";
  static constexpr const char* kHelpFile = "Holmvale.hlp";
  static constexpr const char* kGroupName = "Holmvale";

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void SetStatus(const std::string& text);
  bool CopyFiles(const std::string& P);

  // The DDE conversation with Program Manager.
  void CreateProgramGroup(const std::string& P);
  void DdeInitiate();
  void DdeExecute(const std::string& P);
  void DdeTerminate();
  win::LRESULT WndProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void DdeAcknowledge(win::WPARAM wParam, win::LPARAM lParam);

  win::HWND ProgManWnd = 0;    // the Program Manager window that answered; 0 without a conversation
  std::uint16_t DdeState = 0;  // 0 idle, WM_DDE_INITIATE while initiating, WM_DDE_EXECUTE while an execute waits

  win::HWND handle_ = 0;
  bool installing_ = false;
  bool closeRequested_ = false;
};

// The file manager's entry: the application, its main window (which
// creates the program's dialogs and owns them), the message loop.
#include <signal.h>

#include <QApplication>
#include <memory>

#include "main/main_window.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/vcl/termination.h"
#include "platform/win_gui/desktop_classes.h"

int main(int argc, char** argv) {
  // Past a file size limit a write fails (EFBIG) and the operation reports
  // it, rather than the program dying of the signal with its work half done.
  ::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  // The desktop entry the desktop shows for the window (its name and icon).
  QGuiApplication::setDesktopFileName("holmvale");
  vcl::Application::SetTitle("Holmvale");
  vcl::ApplyClassicLook(app);
  win::InstallDesktopClassSeed();
  auto form1 = std::make_unique<TForm1>();
  form1->show();
  vcl::CloseWindowsOnTerminationSignals();
  const int code = app.exec();
  form1.reset();  // writes the settings; the dialogs go with it
  return code;
}

// The installer's entry: the application, the desktop's Program Manager
// stand-in, the one window, the message loop until the window closes.
#include <signal.h>

#include <QApplication>

#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/win/program_manager.h"
#include "setup/setup_main_window.h"

int main(int argc, char** argv) {
  // Past a file size limit a copy fails (EFBIG) and is reported, rather
  // than the installer dying of the signal with its files half copied.
  ::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  vcl::ApplyClassicLook(app);
  vcl::Application::SetTitle("Holmvale Setup[");
  win::ProgramManager programManager;
  TSetupMain SetupMain;
  SetupMain.show();
  return app.exec();
}

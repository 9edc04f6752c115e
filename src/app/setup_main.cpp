// The installer's entry: the application, the desktop's Program Manager
// stand-in, the one window, the message loop until the window closes.
#include <QApplication>

#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/win/program_manager.h"
#include "setup/Set_Main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vcl::ApplyClassicLook(app);
  vcl::Application::SetTitle("Holmvale Setup[");
  win::ProgramManager programManager;
  TSetupMain SetupMain;
  SetupMain.show();
  return app.exec();
}

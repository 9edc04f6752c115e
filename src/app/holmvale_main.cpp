// The file manager's entry: the application, its main window (which
// creates the program's dialogs and owns them), the message loop.
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <memory>

#include "main/main_window.h"
#include "platform/dos/dos_system.h"
#include "platform/fuse/drive_mounts.h"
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
  // The image drives served to other programs, following the disks put in
  // and taken out; all taken down before the program ends.
  hvfuse::DriveMounts mounts;
  mounts.Sync(dos::System().Drives());
  QTimer mountSync;
  QObject::connect(&mountSync, &QTimer::timeout, [&mounts] { mounts.Sync(dos::System().Drives()); });
  mountSync.start(1000);
  const int code = app.exec();
  mountSync.stop();
  mounts.WithdrawAll();
  form1.reset();  // writes the settings; the dialogs go with it
  return code;
}

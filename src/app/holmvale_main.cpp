// The file manager's entry: the application, its main window and its
// dialogs (created once, owned by the main window), the message loop.
#include <QApplication>
#include <memory>

#include "fileops/Assoc.h"
#include "fileops/ConfForm.h"
#include "fileops/CreatDir.h"
#include "fileops/PropForm.h"
#include "fileops/Run.h"
#include "fileops/ViewAttr.h"
#include "fileops/YesToAll.h"
#include "main/About.h"
#include "main/Main4.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/vcl/termination.h"
#include "platform/win/gui/desktop_classes.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vcl::Application::SetTitle("Holmvale");
  vcl::ApplyClassicLook(app);
  win::InstallDesktopClassSeed();
  auto form1 = std::make_unique<TForm1>();
  AboutBox = new TAboutBox(form1.get());
  YesToAllDialog = new TYesToAllDialog(form1.get());
  ConfirmOptsForm = new TConfirmOptsForm(form1.get());
  RunDlg = new TRunDlg(form1.get());
  AssocDlg = new TAssocDlg(form1.get());
  CreateDirForm = new TCreateDirForm(form1.get());
  ViewAttributesForm = new TViewAttributesForm(form1.get());
  PropertiesForm = new TPropertiesForm(form1.get());
  form1->show();
  vcl::CloseWindowsOnTerminationSignals();
  const int code = app.exec();
  form1.reset();  // writes the settings; the dialogs go with it
  return code;
}

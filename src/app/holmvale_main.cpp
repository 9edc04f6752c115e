// The file manager's entry: the application, its forms, the message loop.
#include <QApplication>
#include <memory>

#include "fileops/ConfForm.h"
#include "fileops/Run.h"
#include "fileops/YesToAll.h"
#include "main/About.h"
#include "main/Main4.h"
#include "platform/vcl/application.h"
#include "platform/vcl/look.h"
#include "platform/vcl/termination.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vcl::Application::SetTitle("Holmvale");
  vcl::ApplyClassicLook(app);
  auto form1 = std::make_unique<TForm1>();
  auto aboutBox = std::make_unique<TAboutBox>(form1.get());
  AboutBox = aboutBox.get();
  auto yesToAll = std::make_unique<TYesToAllDialog>(form1.get());
  YesToAllDialog = yesToAll.get();
  auto confirmOpts = std::make_unique<TConfirmOptsForm>(form1.get());
  ConfirmOptsForm = confirmOpts.get();
  auto runDlg = std::make_unique<TRunDlg>(form1.get());
  RunDlg = runDlg.get();
  form1->show();
  vcl::CloseWindowsOnTerminationSignals();
  const int code = app.exec();
  AboutBox = nullptr;
  aboutBox.reset();
  YesToAllDialog = nullptr;
  yesToAll.reset();
  ConfirmOptsForm = nullptr;
  confirmOpts.reset();
  RunDlg = nullptr;
  runDlg.reset();
  form1.reset();
  return code;
}

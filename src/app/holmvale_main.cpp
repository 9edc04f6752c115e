// The file manager's entry: the application, its forms, the message loop.
#include <QApplication>
#include <memory>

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
  form1->show();
  vcl::CloseWindowsOnTerminationSignals();
  const int code = app.exec();
  AboutBox = nullptr;
  aboutBox.reset();
  form1.reset();
  return code;
}

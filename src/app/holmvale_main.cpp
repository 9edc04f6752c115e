// The file manager's entry: the application, its main window, the message loop.
#include <QApplication>
#include <QMainWindow>

#include "platform/vcl/application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vcl::Application::SetTitle("Holmvale");
  QMainWindow window;
  window.setWindowTitle("Holmvale");
  window.resize(640, 480);
  window.show();
  return app.exec();
}

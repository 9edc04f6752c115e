// The installer's entry: the application, its window, the message loop.
#include <QApplication>
#include <QMainWindow>

#include "platform/vcl/application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vcl::Application::SetTitle("Holmvale Setup");
  QMainWindow window;
  window.setWindowTitle("Holmvale Setup");
  window.show();
  return app.exec();
}

/*
 * Holds the title, main form, current cursor and cursor table in function-local statics, made at
 * first use, and carries out requests on them through Qt. Error boxes are described in a
 * ModalRequest and run through the modal seam, which is given the real box as a callback.
 */
#include "platform/vcl/application.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/vcl/message_box.h"
#include "platform/vcl/modal_seam.h"

namespace vcl {

namespace {
std::string& TitleText() {
  static std::string title = "Holmvale";
  return title;
}
TCursor& CurrentCursor() {
  static TCursor cursor = crDefault;
  return cursor;
}
std::map<int, QCursor>& CursorTable() {
  static std::map<int, QCursor> table;
  return table;
}
}  // namespace

std::string Application::Title() { return TitleText(); }

namespace {
QPointer<QWidget>& MainFormPointer() {
  // Turns null by itself when the form is destroyed; MainForm then returns null and
  // SendRenameNotification does nothing.
  static QPointer<QWidget> form;
  return form;
}
}  // namespace

QWidget* Application::MainForm() { return MainFormPointer(); }

void Application::SetMainForm(QWidget* form) { MainFormPointer() = form; }

void SendRenameNotification() {
  if (QWidget* form = Application::MainForm()) {
    QEvent message(kRenameNotification);
    QCoreApplication::sendEvent(form, &message);
  }
}

void Application::SetTitle(const std::string& title) { TitleText() = title; }

void Application::ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::HandleException(const std::exception& e) {
  ModalRequest r;
  r.kind = ModalRequest::Error;
  r.caption = Title();
  r.text = e.what();
  r.type = mtError;
  r.buttons = mbOK;
  ModalSeam::Run(r, [&] { return ShowMessageBox(r); });
}

TCursor Screen::Cursor() { return CurrentCursor(); }

void Screen::SetCursor(TCursor cursor) {
  // Qt stacks override cursors: without this test a second crHourGlass would push another one.
  if (cursor == CurrentCursor()) return;
  CurrentCursor() = cursor;
  // The choice is already stored, so Cursor() answers correctly even without a GUI application.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Any value but crHourGlass empties Qt's whole stack, including overrides pushed by other code.
  if (cursor == crHourGlass)
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void Screen::RegisterCursor(int number, const QCursor& cursor) { CursorTable()[number] = cursor; }

QCursor Screen::RegisteredCursor(int number) {
  const auto it = CursorTable().find(number);
  return it == CursorTable().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

}  // namespace vcl

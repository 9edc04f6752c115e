#pragma once
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/vcl/application.h"

class QPushButton;
class QWidget;

namespace vcl {

// Shows a dialog form modally through the modal seam and returns its modal
// result (mrOk when accepted, mrCancel when rejected, or the result the
// form set with SetModalResult). The request carries the form's object
// name, so a test script can recognise it and fill it in.
int ShowModal(QDialog& form);

// Ends a form's modal loop with a result, as setting ModalResult does.
void SetModalResult(QDialog& form, int result);

// Opens a common dialog (open file, print, print setup) through the seam.
// `show` runs the real dialog and returns its result.
int RunCommonDialog(const std::string& name, QWidget* dialog, int (*show)(QWidget*));

// The open-file common dialog "BrowseDlg", titled "Browse": picks one
// existing file, with the filters given ("Programs (*.exe *.com)", ...;
// the first is the one chosen), starting in the host directory `start`
// (the dialog's own choice when empty). Returns the chosen file's host
// path, or nothing when the user cancels.
std::optional<std::string> BrowseForFile(QWidget* owner, const QStringList& filters, const std::string& start = {});
// The save-file common dialog "SaveDlg", titled `caption`: picks the name
// of a file to make, with the filters given. It asks nothing about an
// existing file: what one means is the caller's to say. Returns its host
// path, or nothing when the user cancels.
std::optional<std::string> BrowseForNewFile(QWidget* owner, const QString& caption, const QStringList& filters);

// The kinds of buttons a form offers, as the class library's bitmap
// buttons have them: each kind has its caption and, except Help and
// Custom, the modal result a click gives. OK and Yes are the default
// button (Enter); Cancel is what Escape and the window's close give.
enum class ButtonKind { OK, Cancel, Help, Yes, No, All, Custom };

// The base of every dialog form of the program: a fixed-border dialog
// with its object name (the name the modal seam reports), caption, the
// dialog font, a fixed client size, buttons of the standard kinds, and
// handlers that run guarded (an exception that escapes one is shown by the
// application's standard error box and the dialog stays usable). FormShow
// runs each time the program shows the form (also when a test script
// answers it instead of the screen), before the user sees it.
class Form : public QDialog {
  Q_OBJECT
 public:
  // clientSize: the fixed client size; an empty size leaves the size to
  // the form (a layout, or SetClientSize once its contents are known).
  // extraFlags: window buttons beyond the title and close (minimise ...).
  Form(QWidget* parent, const char* name, const QString& caption, QSize clientSize,
       Qt::WindowFlags extraFlags = {});

  // Fixes the client area's size (the dialogs do not resize).
  void SetClientSize(int width, int height);

  // The one size a group of buttons takes: the design size, grown to what
  // the longest caption needs in the font.
  static QSize ButtonSize(std::initializer_list<QPushButton*> buttons, QSize design);
  // Places a group of buttons at first, first + step, ... in ButtonSize;
  // the step grows as the buttons do, so they never overlap. Returns the
  // rectangle the group fills.
  static QRect PlaceButtons(std::initializer_list<QPushButton*> buttons, QPoint first, QSize design, QPoint step);

  // Runs when the program shows the form, guarded; the default does nothing.
  virtual void FormShow() {}
  // Escape and the window's close give Cancel.
  void reject() override;
  // The first time the form is shown it is centred on the screen; later
  // it opens where the user left it.
  void setVisible(bool visible) override;

  // A handler wrapped so that an exception escaping it is reported by the
  // standard error box instead of leaving the event loop. Connected to a
  // signal, it gets the signal's arguments when it takes them.
  template <class F>
  static auto Guard(F handler) {
    return [handler = std::move(handler)](auto&&... args) -> void {
      if constexpr (std::is_invocable_v<F&, decltype(args)...>)
        Application::Guarded([&] { handler(std::forward<decltype(args)>(args)...); });
      else
        Application::Guarded([&] { handler(); });
    };
  }

 protected:
  // A button of a kind with a modal result: a click ends the modal loop
  // with it (hides a modeless form). Caption: the kind's own when empty.
  QPushButton* AddButton(ButtonKind kind, const QRect& bounds, const QString& caption = {});
  // A button whose click runs a handler, guarded; the handler ends the
  // modal loop itself where it should (SetModalResult).
  QPushButton* AddButton(ButtonKind kind, const QRect& bounds, std::function<void()> handler,
                         const QString& caption = {});

  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* MakeButton(ButtonKind kind, const QRect& bounds, const QString& caption);

  bool placed_ = false;
};

// The size a control's text needs in its font: a button's caption with
// the style's margins and bevel, another control's size hint.
QSize TextSize(const QWidget& control);
// At least the design size, and what the text needs: layouts start from
// the design and grow where the host's font is larger.
QSize FitSize(const QWidget& control, QSize design);

// The modal result of a button kind (mrNone for Help and Custom).
int ButtonResult(ButtonKind kind);

// Places a top-level window in the middle of the screen its owner is on
// (the primary screen without one), inside the screen's free area.
void CentreOnScreen(QWidget& window);

}  // namespace vcl

/*
 * Shows forms and file dialogs modally and gives forms their common frame, font, buttons and
 * placement. Modal runs pass through ModalSeam with a description of the window and a callback
 * that really shows it, so a script can answer instead. A Form is built with its font first, then
 * its buttons are made and measured in that font; the first show centres it, and each show by the
 * program calls FormShow. Buttons end the form through SetModalResult, whose value comes back from
 * ShowModal.
 */
#include "platform/vcl/forms.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QScreen>
#include <QShowEvent>

#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

namespace vcl {

int ShowModal(QDialog& form) {
  ModalRequest r;
  r.kind = ModalRequest::Form;
  r.caption = FromQ(form.windowTitle());
  r.name = FromQ(form.objectName());
  r.widget = &form;
  // A scripted form is never put on the screen; it still gets the show
  // event its handlers fill it in from, as a real one does.
  if (ModalSeam::Scripted()) {
    // A QShowEvent built by hand is not spontaneous, so Form::showEvent passes it on to FormShow.
    QShowEvent shown;
    QCoreApplication::sendEvent(&form, &shown);
  }
  return ModalSeam::Run(r, [&] {
    const int code = form.exec();
    // Qt's own codes are translated, 1 to mrOk and 0 to mrCancel; other values given to
    // SetModalResult pass unchanged.
    return code == QDialog::Accepted ? int(mrOk) : code == QDialog::Rejected ? int(mrCancel) : code;
  });
}

void SetModalResult(QDialog& form, int result) { form.done(result); }

// The callback is a plain function pointer, so a lambda passed here cannot capture and must take
// what it needs from the dialog argument.
int RunCommonDialog(const std::string& name, QWidget* dialog, int (*show)(QWidget*)) {
  ModalRequest r;
  r.kind = ModalRequest::CommonDialog;
  r.name = name;
  r.widget = dialog;
  return ModalSeam::Run(r, [&] { return show(dialog); });
}

namespace {

// A file dialog set up by the caller, through the seam; the file chosen.
std::optional<std::string> ChosenFile(const std::string& name, QFileDialog& dialog) {
  dialog.setObjectName(ToQ(name));
  // The cast back is valid because the pointer passed along is this same QFileDialog.
  const int result = RunCommonDialog(name, &dialog, [](QWidget* d) {
    return static_cast<QFileDialog*>(d)->exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  // An accepted dialog with nothing selected counts as cancelled. The choice is read from the
  // dialog itself, whoever answered it.
  if (result != mrOk || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(dialog.selectedFiles().front());
}

}  // namespace

std::optional<std::string> BrowseForFile(QWidget* owner, const QStringList& filters, const std::string& start) {
  QFileDialog browse(owner, "Browse");
  browse.setNameFilters(filters);
  browse.setFileMode(QFileDialog::ExistingFile);
  // Keeps the user from renaming, deleting or creating entries while browsing.
  browse.setOption(QFileDialog::ReadOnly, true);
  if (!start.empty()) browse.setDirectory(ToQ(start));
  return ChosenFile("BrowseDlg", browse);
}

std::optional<std::string> BrowseForNewFile(QWidget* owner, const QString& caption, const QStringList& filters) {
  QFileDialog save(owner, caption);
  save.setNameFilters(filters);
  save.setFileMode(QFileDialog::AnyFile);
  save.setAcceptMode(QFileDialog::AcceptSave);
  // The dialog does not ask before an existing file is chosen, so the name returned may belong to
  // one and the caller has to deal with that.
  save.setOption(QFileDialog::DontConfirmOverwrite, true);
  return ChosenFile("SaveDlg", save);
}

QSize TextSize(const QWidget& control) {
  const auto* button = qobject_cast<const QPushButton*>(&control);
  if (!button) return control.sizeHint();
  // The caption with the style's margin on each side and its bevel, but
  // not the style's minimum button size, which the design sizes replace.
  const QFontMetrics fm(button->font());
  const QStyle* style = button->style();
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
  const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  QString caption = button->text();
  // Drops the mnemonic marks, which take no width on screen: "Yes &All" becomes "Yes All". Of a
  // doubled mark one stays, so "A && B" is measured as "A & B".
  caption.remove(QRegularExpression("&(?!&)"));
  // The margin counts twice across but once down. A 40 by 13 caption with margin 6 and frame 1
  // needs 54 by 21.
  return {fm.horizontalAdvance(caption) + 2 * margin + 2 * frame, fm.height() + margin + 2 * frame};
}

// The larger value is taken on each axis separately: design 75 by 25 and text 90 by 21 give 90 by
// 25.
QSize FitSize(const QWidget& control, QSize design) { return design.expandedTo(TextSize(control)); }

int ButtonResult(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::OK: return mrOk;
    case ButtonKind::Cancel: return mrCancel;
    case ButtonKind::Yes: return mrYes;
    case ButtonKind::No: return mrNo;
    case ButtonKind::All: return mrAll;
    case ButtonKind::Help:
    case ButtonKind::Custom: break;
  }
  // Help and Custom have no result of their own.
  return mrNone;
}

namespace {

QString KindCaption(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::OK: return "OK";
    case ButtonKind::Cancel: return "Cancel";
    case ButtonKind::Help: return "Help";
    case ButtonKind::Yes: return "&Yes";
    case ButtonKind::No: return "&No";
    case ButtonKind::All: return "Yes &All";
    case ButtonKind::Custom: break;
  }
  return {};
}

}  // namespace

void CentreOnScreen(QWidget& window) {
  const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
  // The owner's screen is preferred, so that a form opens on the monitor its owner is on.
  const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame is not known before the window is mapped: the client area is
  // centred, which is what the eye judges by.
  QRect frame(QPoint(), window.size());
  frame.moveCenter(area.center());
  // A window larger than the area keeps its top left corner in view: 600 high in an area of 480
  // from 0, it would be centred at -60 and is moved to 0.
  frame.moveTop(std::max(area.top(), frame.top()));
  frame.moveLeft(std::max(area.left(), frame.left()));
  window.move(frame.topLeft());
}

Form::Form(QWidget* parent, const char* name, const QString& caption, QSize clientSize, Qt::WindowFlags extraFlags)
    : QDialog(parent) {
  setObjectName(name);
  setWindowTitle(caption);
  // A dialog's frame asks for a title, a system menu and a close box, and
  // no minimise or maximise box (window managers that honour the Motif
  // hints leave those off). A form that chooses its own frame hints keeps them.
  const Qt::WindowFlags frame = extraFlags.testFlag(Qt::CustomizeWindowHint)
                                    ? Qt::WindowFlags()
                                    : Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint;
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | frame | extraFlags);
  // Buttons made later as children inherit this font, and TextSize measures their captions in it.
  setFont(DialogFont());
  // An empty size leaves the form unfixed until SetClientSize is called.
  if (!clientSize.isEmpty()) SetClientSize(clientSize.width(), clientSize.height());
}

void Form::SetClientSize(int width, int height) { setFixedSize(width, height); }

// All the buttons share one size, wide enough for the widest caption and high enough for the
// tallest, and not below the design.
QSize Form::ButtonSize(std::initializer_list<QPushButton*> buttons, QSize design) {
  for (const QPushButton* b : buttons) design = FitSize(*b, design);
  return design;
}

QRect Form::PlaceButtons(std::initializer_list<QPushButton*> buttons, QPoint first, QSize design, QPoint step) {
  const QSize size = ButtonSize(buttons, design);
  const QSize growth = size - design;
  // The step grows with the buttons, so the gaps stay as designed: design width 75, step 81 and a
  // caption needing 90 give a step of 96 and still a gap of 6. A zero component stays zero, which
  // keeps a row level and a column straight.
  if (step.x() > 0) step.rx() += growth.width();
  if (step.y() > 0) step.ry() += growth.height();
  // Starts null, and uniting a null rectangle with the first button gives just that button. The
  // caller gets the area really taken, which may exceed the design.
  QRect filled;
  QPoint at = first;
  for (QPushButton* b : buttons) {
    b->setGeometry(QRect(at, size));
    filled |= b->geometry();
    at += step;
  }
  return filled;
}

QPushButton* Form::MakeButton(ButtonKind kind, const QRect& bounds, const QString& caption) {
  auto* b = new QPushButton(caption.isEmpty() ? KindCaption(kind) : caption, this);
  b->setGeometry(bounds);
  // Enter presses the default button.
  if (kind == ButtonKind::OK || kind == ButtonKind::Yes) b->setDefault(true);
  return b;
}

QPushButton* Form::AddButton(ButtonKind kind, const QRect& bounds, const QString& caption) {
  QPushButton* b = MakeButton(kind, bounds, caption);
  const int result = ButtonResult(kind);
  connect(b, &QPushButton::clicked, this, [this, result] { SetModalResult(*this, result); });
  return b;
}

// This overload sets no modal result: the form stays open unless the handler closes it.
QPushButton* Form::AddButton(ButtonKind kind, const QRect& bounds, std::function<void()> handler,
                             const QString& caption) {
  QPushButton* b = MakeButton(kind, bounds, caption);
  connect(b, &QPushButton::clicked, this, Guard(std::move(handler)));
  return b;
}

void Form::setVisible(bool visible) {
  // Centred on the first show only, so that a form shown again stays where the user moved it. This
  // comes before the base call, so the window appears in place, and its size must be set by then.
  if (visible && !placed_ && !isVisible()) {
    placed_ = true;
    CentreOnScreen(*this);
  }
  QDialog::setVisible(visible);
}

void Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored,
  // and must not fill the form in again.
  if (!event->spontaneous()) Application::Guarded([this] { FormShow(); });
}

// QDialog sends Escape and the close box here; its own version would end with Qt's Rejected code
// instead of mrCancel.
void Form::reject() { SetModalResult(*this, mrCancel); }

}  // namespace vcl

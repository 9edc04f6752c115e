#include "platform/vcl/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "platform/vcl/application.h"
#include "platform/vcl/qt_strings.h"

namespace vcl {

namespace {

struct ButtonInfo {
  TMsgDlgBtn button;
  const char* text;
  int result;
};

// The library's button order and captions.
constexpr ButtonInfo kButtons[] = {
    {mbYes, "&Yes", mrYes},         {mbNo, "&No", mrNo},          {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel}, {mbAbort, "&Abort", mrAbort}, {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},      {mbHelp, "&Help", mrNone},
};

QMessageBox::Icon TypeIcon(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

int CaptionWidth(const QString& caption) {
  // The window manager draws the caption in a bold title font beside the
  // system menu and three window buttons, each about a title bar high.
  QFont title = QApplication::font();
  title.setBold(true);
  const int barHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return QFontMetrics(title).horizontalAdvance(caption) + 4 * std::max(barHeight, 18) + 24;
}

int ShowMessageBox(const ModalRequest& r) {
  // A box without a caption of its own is captioned with the program's title.
  const QString caption = ToQ(r.caption.empty() ? Application::Title() : r.caption);
  QMessageBox box(TypeIcon(r.type), caption, ToQ(r.text), QMessageBox::NoButton, QApplication::activeWindow());
  // The texts quote file names, which are never markup.
  box.setTextFormat(Qt::PlainText);
  // A short text makes a narrow box, and the window manager then cuts the
  // caption down to "...": the box is made wide enough for it.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(CaptionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  QAbstractButton* escape = nullptr;
  QAbstractButton* first = nullptr;
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (const ButtonInfo& b : kButtons) {
    if (!(r.buttons & b.button) || b.button == mbHelp) continue;
    QPushButton* pb = box.addButton(QString::fromLatin1(b.text), QMessageBox::ActionRole);
    results.emplace_back(pb, b.result);
    if (!first) first = pb;
    if (b.result == mrCancel || (b.result == mrNo && !(r.buttons & mbCancel))) escape = pb;
  }
  if (first) box.setDefaultButton(static_cast<QPushButton*>(first));
  if (escape) box.setEscapeButton(escape);
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  return (r.buttons & mbCancel) ? int(mrCancel) : (r.buttons == mbOK ? int(mrOk) : int(mrCancel));
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  ModalRequest r = MessageRequest(text, type, buttons, helpContext);
  if (type == mtCustom) r.caption = Application::Title();
  return ModalSeam::Run(r, [&] { return ShowMessageBox(r); });
}

TMsgDlgType MessageBoxType(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONHAND: return mtError;
    case MB_ICONQUESTION: return mtConfirmation;
    case MB_ICONEXCLAMATION: return mtWarning;
    case MB_ICONASTERISK: return mtInformation;
  }
  return mtCustom;
}

TMsgDlgButtons MessageBoxButtons(unsigned flags) {
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return mbOKCancel;
    case MB_ABORTRETRYIGNORE: return mbAbortRetryIgnore;
    case MB_YESNOCANCEL: return mbYesNoCancel;
    case MB_YESNO: return mbYes | mbNo;
    case MB_RETRYCANCEL: return mbRetryCancel;
  }
  return mbOK;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  ModalRequest r;
  r.kind = ModalRequest::Message;
  r.caption = caption;
  r.text = text;
  r.type = MessageBoxType(flags);
  r.buttons = MessageBoxButtons(flags);
  return ModalSeam::Run(r, [&] { return ShowMessageBox(r); });
}

}  // namespace vcl

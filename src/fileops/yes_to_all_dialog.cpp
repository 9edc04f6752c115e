/*
 * Asks the user to confirm a step of a file operation, reusing one window. AskConfirm has
 * SetupConfirm refill the dialog for the current question, shows it modally and returns the
 * result. The constructor gives only starting positions; sizes, texts and the button row are
 * worked out again for each question, so SetupConfirm has to run before each showing.
 */
#include "fileops/yes_to_all_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "fileops/file_helpers.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

QPointer<TYesToAllDialog> YesToAllDialog;

namespace {

constexpr int kClientHeight = 125;
constexpr int kBevelHeight = 69;
constexpr int kButtonTop = 92;
// Room for the button row: at 360 the four buttons of mode 1 run from x 17 to 343.
constexpr int kMinimumWidth[2] = {200, 360};  // by mode

}  // namespace

TYesToAllDialog::TYesToAllDialog(QWidget* parent) : vcl::Form(parent, "YesToAllDialog", {}, {392, kClientHeight}) {
  setFont(vcl::DialogFont(13));
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 377, kBevelHeight);
  IconPicture = new QLabel(this);
  IconPicture->setGeometry(16, 24, 32, 32);
  OperationName = new QLabel(this);
  OperationName->setGeometry(68, 28, 41, 16);
  OperationName->setAlignment(Qt::AlignRight | Qt::AlignTop);
  FileName = new QLabel(this);
  FileName->setGeometry(113, 28, 68, 16);
  FileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The texts hold file names, which are never markup.
  OperationName->setTextFormat(Qt::PlainText);
  FileName->setTextFormat(Qt::PlainText);
  YesBtn = AddButton(vcl::ButtonKind::Yes, {60, 92, 77, 27});
  YesToAllBtn = AddButton(vcl::ButtonKind::All, {143, 92, 77, 27});
  NoBtn = AddButton(vcl::ButtonKind::No, {225, 92, 77, 27});
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {308, 92, 77, 27});
  for (QPushButton* b : {YesBtn, YesToAllBtn, NoBtn, CancelBtn}) b->setFont(vcl::DialogFont(11));
}

void TYesToAllDialog::SetupConfirm(const std::string& Operation, const std::string& Text, int Mode,
                                   const QLabel* Picture) {
  // Each carriage return starts a new line; lines past the second make
  // the dialog taller by their height.
  std::vector<std::string> lines(1);
  for (const char c : Text) {
    if (c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  int w = 0;
  for (const std::string& line : lines) w = std::max(w, TextPixelWidth(line, font()));
  // The fixed height already has room for two lines, so four lines add two line spacings.
  const int extra = lines.size() > 2 ? int(lines.size() - 2) * QFontMetrics(font()).lineSpacing() : 0;
  // The text starts at FileName's x of 113, and the icon's left margin of 16 is reused as the
  // right margin: a text 300 pixels wide gives a dialog of 429.
  int width = w + IconPicture->x() + FileName->x();
  // The mode is tested first because it indexes a table of two entries; another mode gets no
  // minimum.
  if ((Mode == 0 || Mode == 1) && width < kMinimumWidth[Mode]) width = kMinimumWidth[Mode];
  ComputedWidth = width;
  SetClientSize(width, kClientHeight + extra);
  Bevel1->resize(width - 2 * Bevel1->x(), kBevelHeight + extra);
  // Counted from the constant and not from the buttons' present place, so a tall question does not
  // push the next one's buttons down.
  for (QPushButton* b : {YesBtn, YesToAllBtn, NoBtn, CancelBtn}) b->move(b->x(), kButtonTop + extra);
  setWindowTitle(vcl::ToQ("Confirm " + Operation));
  OperationName->setText(vcl::ToQ(Operation));
  // The label keeps its right edge where the design put it.
  const int right = OperationName->x() + OperationName->width();
  OperationName->adjustSize();
  OperationName->move(right - OperationName->width(), OperationName->y());
  std::string shown = Text;
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  FileName->setText(vcl::ToQ(shown));
  FileName->adjustSize();
  // Without a picture the icon is cleared, or the previous question's would stay.
  IconPicture->setPixmap(Picture ? Picture->pixmap() : QPixmap());
  const int h = width / 2;
  if (Mode == 1) {
    for (QPushButton* b : {YesBtn, YesToAllBtn, NoBtn, CancelBtn}) b->show();
    // Placed from right to left: Cancel hangs on the dialog's middle and each other button on its
    // right neighbour, 6 pixels apart.
    CancelBtn->move(h + CancelBtn->width() + 9, CancelBtn->y());
    NoBtn->move(CancelBtn->x() - NoBtn->width() - 6, NoBtn->y());
    YesToAllBtn->move(NoBtn->x() - YesToAllBtn->width() - 6, YesToAllBtn->y());
    YesBtn->move(YesToAllBtn->x() - YesBtn->width() - 6, YesBtn->y());
  } else if (Mode == 0) {
    YesBtn->show();
    NoBtn->show();
    YesToAllBtn->hide();
    CancelBtn->hide();
    // The pair straddles the middle with a gap of 6: at width 200, No starts at 103 and Yes covers
    // 20 to 97.
    NoBtn->move(h + 3, NoBtn->y());
    YesBtn->move(NoBtn->x() - YesBtn->width() - 6, YesBtn->y());
  }
}

int AskConfirm(const std::string& Operation, const std::string& Text, int Mode, const QLabel* Picture) {
  // The program makes the dialog at start; the transfer engine used
  // without the main window (its tests, command-line tools) gets one here.
  if (!YesToAllDialog) YesToAllDialog = new TYesToAllDialog(vcl::Application::MainForm());
  YesToAllDialog->SetupConfirm(Operation, Text, Mode, Picture);
  return vcl::ShowModal(*YesToAllDialog);
}

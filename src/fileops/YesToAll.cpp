/*
 * Asks a yes/no question, with Yes All and Cancel added in mode 1, through one dialog that is
 * reused from question to question. AskConfirm builds the dialog when there is none, has
 * SetupConfirm fit it to the operation, text, mode and picture, and then runs it modally. The
 * button pressed supplies the result. Because the widgets outlive a question, SetupConfirm must
 * set again whatever an earlier question changed.
 */
#include "fileops/YesToAll.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "fileops/Filehelp.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

QPointer<TYesToAllDialog> YesToAllDialog;

namespace {

constexpr int kClientHeight = 125;
constexpr int kMinimumWidth[2] = {200, 360};  // by mode

QPushButton* Button(QWidget* parent, const char* caption, int left, int result, QDialog* dialog) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setGeometry(left, 92, 77, 27);
  b->setFont(vcl::DialogFont(11));
  QObject::connect(b, &QPushButton::clicked, dialog, [dialog, result] { vcl::SetModalResult(*dialog, result); });
  return b;
}

}  // namespace

TYesToAllDialog::TYesToAllDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("YesToAllDialog");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFont(vcl::DialogFont(13));
  setFixedSize(392, kClientHeight);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 377, 69);
  IconPicture = new QLabel(this);
  IconPicture->setGeometry(16, 24, 32, 32);
  OperationName = new QLabel(this);
  OperationName->setGeometry(68, 28, 41, 16);
  OperationName->setAlignment(Qt::AlignRight | Qt::AlignTop);
  FileName = new QLabel(this);
  FileName->setGeometry(113, 28, 68, 16);
  FileName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  YesBtn = Button(this, "&Yes", 60, vcl::mrYes, this);
  YesToAllBtn = Button(this, "Yes &All", 143, vcl::mrAll, this);
  NoBtn = Button(this, "&No", 225, vcl::mrNo, this);
  CancelBtn = Button(this, "Cancel", 308, vcl::mrCancel, this);
  YesBtn->setDefault(true);
}

// Qt calls this for Escape and for the window's close box, so both count as Cancel, even in mode 0
// where the Cancel button is hidden.
void TYesToAllDialog::reject() { vcl::SetModalResult(*this, vcl::mrCancel); }

void TYesToAllDialog::SetupConfirm(const std::string& Operation, const std::string& Text, int Mode,
                                   const QLabel* Picture) {
  const std::size_t cr = Text.find('\r');
  int w = 0;
  if (cr == std::string::npos)
    w = TextPixelWidth(Text, font());
  else
    w = std::max(TextPixelWidth(Text.substr(0, cr), font()), TextPixelWidth(Text.substr(cr + 1), font()));
  // The icon's left margin (16) serves again as the right margin, beside the text's start at 113.
  // A text 100 pixels wide gives 229, which mode 0 keeps and mode 1 raises to 360.
  int width = w + IconPicture->x() + FileName->x();
  // The mode is checked before it indexes the table; another mode gets no minimum width.
  if ((Mode == 0 || Mode == 1) && width < kMinimumWidth[Mode]) width = kMinimumWidth[Mode];
  ComputedWidth = width;
  setFixedSize(width, kClientHeight);
  Bevel1->resize(width - 2 * Bevel1->x(), Bevel1->height());
  setWindowTitle(vcl::ToQ("Confirm " + Operation));
  OperationName->setText(vcl::ToQ(Operation));
  // The label keeps its right edge where the design put it.
  const int right = OperationName->x() + OperationName->width();
  // The right edge, 68 + 41 = 109, is taken before adjustSize, which keeps the left edge instead.
  // The move restores 109, so repeated questions do not make the label drift.
  OperationName->adjustSize();
  OperationName->move(right - OperationName->width(), OperationName->y());
  std::string shown = Text;
  if (cr != std::string::npos) shown[cr] = '\n';
  FileName->setText(vcl::ToQ(shown));
  FileName->adjustSize();
  // Without a picture an empty pixmap is set, or the last question's icon would stay.
  IconPicture->setPixmap(Picture ? Picture->pixmap() : QPixmap());
  const int h = width / 2;
  if (Mode == 1) {
    for (QPushButton* b : {YesBtn, YesToAllBtn, NoBtn, CancelBtn}) b->show();
    // The row is placed from right to left, as each button needs its neighbour's new place. At
    // width 360, h is 180 and the buttons start at 266, 183, 100 and 17, which leaves 17 pixels at
    // both ends.
    CancelBtn->move(h + CancelBtn->width() + 9, CancelBtn->y());
    NoBtn->move(CancelBtn->x() - NoBtn->width() - 6, NoBtn->y());
    YesToAllBtn->move(NoBtn->x() - YesToAllBtn->width() - 6, YesToAllBtn->y());
    YesBtn->move(YesToAllBtn->x() - YesBtn->width() - 6, YesBtn->y());
  } else if (Mode == 0) {
    YesBtn->show();
    NoBtn->show();
    YesToAllBtn->hide();
    CancelBtn->hide();
    // The gap of 6 is centred on h: at width 200, No starts at 103 and Yes at 20.
    NoBtn->move(h + 3, NoBtn->y());
    YesBtn->move(NoBtn->x() - YesBtn->width() - 6, YesBtn->y());
  }
}

int AskConfirm(const std::string& Operation, const std::string& Text, int Mode, const QLabel* Picture) {
  // The QPointer is also null after the dialog was destroyed, so a new one is then built.
  if (!YesToAllDialog) YesToAllDialog = new TYesToAllDialog;
  YesToAllDialog->SetupConfirm(Operation, Text, Mode, Picture);
  return vcl::ShowModal(*YesToAllDialog);
}

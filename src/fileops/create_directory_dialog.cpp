/*
 * Builds and shows the dialog that takes a new directory's name; it makes no directory itself, the
 * name simply stays in DirNameEdit. The layout runs from top to bottom, with measured heights
 * pushing down what follows, so the order of the placing steps matters.
 */
#include "fileops/create_directory_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "fileops/help_topics.h"

QPointer<TCreateDirForm> CreateDirForm;

TCreateDirForm::TCreateDirForm(QWidget* parent) : vcl::Form(parent, "CreateDirForm", "Create Directory", {}) {
  // The design's places (client 317 x 133), grown where the host's font
  // needs more: the caption as wide as its text, the directory below it
  // up to the buttons, the name field in its frame.
  OKBtn = AddButton(vcl::ButtonKind::OK, {});
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  const QRect buttons = PlaceButtons({OKBtn, CancelBtn, HelpBtn}, {236, 8}, {74, 27}, {0, 34});
  // Buttons starting at 236 give 228 here, and so a path label 212 wide that stops 8 pixels short
  // of them.
  const int textRight = buttons.left() - 8;

  CurrentDirLabel = new QLabel("Current Directory:", this);
  const QSize caption = vcl::FitSize(*CurrentDirLabel, {0, 16});
  CurrentDirLabel->setGeometry(16, 12, caption.width(), caption.height());
  CurrentDirName = new vcl::PathLabel(this);
  CurrentDirName->setGeometry(16, CurrentDirLabel->y() + caption.height() + 2, textRight - 16, caption.height());

  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  DirNameLabel = new QLabel("&Name", this);
  DirNameEdit = new QLineEdit(this);
  DirNameLabel->setBuddy(DirNameEdit);
  // With captions 16 high the path ends at 30 + 16 = 46, and adding 10 gives the design's 56;
  // taller fonts move the frame down.
  const int bevelTop = std::max(56, CurrentDirName->y() + CurrentDirName->height() + 10);
  const QSize label = vcl::FitSize(*DirNameLabel, {148, 16});
  DirNameLabel->setGeometry(16, bevelTop + 10, label.width(), label.height());
  const int editHeight = vcl::FitSize(*DirNameEdit, {0, 24}).height();
  DirNameEdit->setGeometry(16, DirNameLabel->y() + label.height() + 4, 148, editHeight);
  // In the design's font the field spans 86 to 110, so the frame is 110 + 14 - 56 = 68 high and
  // the client height 56 + 68 + 9 = 133.
  bevel->setGeometry(8, bevelTop, 217, DirNameEdit->y() + editHeight + 14 - bevelTop);

  SetClientSize(std::max(317, buttons.right() + 8),
                std::max({133, bevel->y() + bevel->height() + 9, buttons.bottom() + 9}));
}

void TCreateDirForm::FormShow() { DirNameEdit->setFocus(); }

void TCreateDirForm::HelpBtnClick() { ShowHelpTopic(this, "create_dir"); }

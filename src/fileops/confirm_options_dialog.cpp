/*
 * Lets the user set the three confirmation switches and the Trash option. The constructor sizes
 * the dialog from the check boxes' captions, FormShow loads the stored values at each showing, and
 * OKBtnClick alone writes them back. Ticks left by a cancelled dialog are therefore overwritten at
 * the next showing.
 */
#include "fileops/confirm_options_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <algorithm>

#include "fileops/help_topics.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "settings/preferences.h"
#include "settings/trash_option.h"

QPointer<TConfirmOptsForm> ConfirmOptsForm;

TConfirmOptsForm::TConfirmOptsForm(QWidget* parent)
    : vcl::Form(parent, "ConfirmOptsForm", "Confirmation Options", {}) {
  setFont(vcl::DialogFont(11));
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  DeleteCheck = new QCheckBox("Confirm On &Delete", this);
  CopyMoveCheck = new QCheckBox("Confirm On &Copy and Move", this);
  ReplaceCheck = new QCheckBox("Confirm On &Replace", this);
  TrashCheck = new QCheckBox("&Move deleted files to the Trash", this);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); }, "&Help");
  // The boxes take the width their captions need in the host's font; the
  // buttons stand to their right, and the dialog is at least its design
  // size of 264 x 149.
  int boxWidth = 0;
  // TrashCheck is left out because it stands below the frame; its width counts only in the client
  // size.
  for (QCheckBox* box : {DeleteCheck, CopyMoveCheck, ReplaceCheck})
    boxWidth = std::max(boxWidth, box->sizeHint().width());
  int top = 24;
  for (QCheckBox* box : {DeleteCheck, CopyMoveCheck, ReplaceCheck}) {
    // The tops are 24, 62 and 100, so the last box ends at 120, inside the frame that ends at 141.
    box->setGeometry(16, top, boxWidth, 20);
    top += 38;
  }
  // The frame reaches 8 pixels past the boxes on both sides: boxes 150 wide span 16 to 166, the
  // frame 8 to 174, and the buttons start at 182.
  bevel->setGeometry(8, 8, boxWidth + 16, 133);
  const QRect buttons =
      PlaceButtons({OKBtn, CancelBtn, HelpBtn}, {bevel->x() + bevel->width() + 8, 8}, {77, 27}, {0, 34});
  TrashCheck->setGeometry(16, bevel->y() + bevel->height() + 8, TrashCheck->sizeHint().width(), 20);
  SetClientSize(std::max({264, buttons.right() + 8, TrashCheck->x() + TrashCheck->width() + 8}),
                std::max(149, TrashCheck->y() + TrashCheck->height() + 9));
}

void TConfirmOptsForm::FormShow() {
  const TPreference& prefs = Preferences();
  DeleteCheck->setChecked(prefs.ConfirmDelete);
  CopyMoveCheck->setChecked(prefs.ConfirmCopyMove);
  ReplaceCheck->setChecked(prefs.ConfirmReplace);
  TrashCheck->setChecked(MoveDeletedToTrash());
  OKBtn->setFocus();
}

void TConfirmOptsForm::OKBtnClick() {
  // Without a preference record the three switches are dropped, but the Trash choice is stored
  // either way.
  if (Preference) {
    Preference->ConfirmDelete = DeleteCheck->isChecked();
    Preference->ConfirmCopyMove = CopyMoveCheck->isChecked();
    Preference->ConfirmReplace = ReplaceCheck->isChecked();
  }
  SetMoveDeletedToTrash(TrashCheck->isChecked());
  vcl::SetModalResult(*this, vcl::mrOk);
}

void TConfirmOptsForm::HelpBtnClick() { ShowHelpTopic(this, "options"); }

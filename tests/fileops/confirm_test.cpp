/*
 * Checks the question box that file operations raise and the form that switches such questions on
 * and off. The layout tests call SetupConfirm on a dialog that is never shown and compare its
 * width and button positions with plain arithmetic. The modal tests queue steps in a ModalScript
 * first; each step then acts as the user while the dialog is up and returns the modal result. The
 * switches live in the global Preference, which the test that needs it creates and deletes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "fileops/confirm_options_dialog.h"
#include "fileops/file_helpers.h"
#include "fileops/yes_to_all_dialog.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "settings/preferences.h"
#include "support/modal_script.h"

namespace {

// A text as wide as `target` pixels (at most) in the dialog's font.
std::string TextOfWidth(const TYesToAllDialog& d, int target) {
  // Adds one "i" at a time, so the result falls short of the target by less than the width of one
  // "i".
  std::string t;
  while (TextPixelWidth(t + "i", d.font()) <= target) t += "i";
  return t;
}

TEST(ConfirmDialog, WidthFollowsTheTextWithAMinimumPerMode) {
  TYesToAllDialog d;
  const std::string narrow = TextOfWidth(d, 50);
  d.SetupConfirm("Copy", narrow, 0, nullptr);
  // Mode 1 needs the larger minimum of 360 for its four buttons: 4 * 77 plus three gaps of 6 is
  // 326.
  EXPECT_EQ(d.ComputedWidth, 200);
  d.SetupConfirm("Copy", narrow, 1, nullptr);
  EXPECT_EQ(d.ComputedWidth, 360);
  const std::string wide = TextOfWidth(d, 400);
  d.SetupConfirm("Copy", wide, 0, nullptr);
  // The text is nearly 400 wide, which with 16 + 113 added comes to about 529, above both
  // minimums, so the text decides.
  EXPECT_EQ(d.ComputedWidth, TextPixelWidth(wide, d.font()) + 16 + 113);
  EXPECT_EQ(d.width(), d.ComputedWidth);
  EXPECT_EQ(d.Bevel1->width(), d.ComputedWidth - 16);
  // Two lines: the longer one, here the second, sizes the dialog.
  d.SetupConfirm("Move", narrow + "\r" + wide, 1, nullptr);
  EXPECT_EQ(d.ComputedWidth, TextPixelWidth(wide, d.font()) + 129);
  // The "\r" between the lines must reach the label as a line feed.
  EXPECT_EQ(d.FileName->text().count('\n'), 1);
  EXPECT_EQ(d.windowTitle(), "Confirm Move");
  EXPECT_EQ(d.OperationName->text(), "Move");
  EXPECT_EQ(d.OperationName->x() + d.OperationName->width(), 109) << "its right edge stays put";
}

TEST(ConfirmDialog, ButtonsByMode) {
  TYesToAllDialog d;
  d.SetupConfirm("Delete", "File C:\\a.txt?", 1, nullptr);
  const int h = d.ComputedWidth / 2;
  // isHidden is asked because isVisible would be false for every button of a dialog not yet shown.
  EXPECT_FALSE(d.YesToAllBtn->isHidden());
  EXPECT_FALSE(d.CancelBtn->isHidden());
  // At the minimum width of 360, h is 180 and the buttons stand at 17, 100, 183 and 266 from Yes
  // to Cancel.
  EXPECT_EQ(d.CancelBtn->x(), h + 77 + 9);
  EXPECT_EQ(d.NoBtn->x(), d.CancelBtn->x() - 77 - 6);
  EXPECT_EQ(d.YesToAllBtn->x(), d.NoBtn->x() - 77 - 6);
  EXPECT_EQ(d.YesBtn->x(), d.YesToAllBtn->x() - 77 - 6);
  d.SetupConfirm("Delete", "File C:\\a.txt?", 0, nullptr);
  EXPECT_TRUE(d.YesToAllBtn->isHidden());
  EXPECT_TRUE(d.CancelBtn->isHidden());
  const int h0 = d.ComputedWidth / 2;
  // At the minimum width of 200, h0 is 100, which puts No at 103 and Yes at 20.
  EXPECT_EQ(d.NoBtn->x(), h0 + 3);
  EXPECT_EQ(d.YesBtn->x(), h0 + 3 - 77 - 6);
  // Another mode keeps the previous arrangement.
  d.SetupConfirm("Delete", "File C:\\a.txt?", 7, nullptr);
  EXPECT_TRUE(d.CancelBtn->isHidden());
  EXPECT_EQ(d.NoBtn->x(), h0 + 3);
}

TEST(ConfirmDialog, AskConfirmShowsTheQuestionAndReturnsTheAnswer) {
  hvtest::ModalScript script;
  QLabel picture;
  QPixmap pm(32, 32);
  pm.fill(Qt::red);
  picture.setPixmap(pm);
  script.Then([](const vcl::ModalRequest& r) {
    auto* d = qobject_cast<TYesToAllDialog*>(r.widget);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(r.caption, "Confirm Replace");
    EXPECT_EQ(d->FileName->text().toStdString(), "File C:\\dos\\a.txt?");
    EXPECT_FALSE(d->IconPicture->pixmap().isNull());
    d->YesToAllBtn->click();
    return int(vcl::mrAll);
  });
  EXPECT_EQ(AskConfirm("Replace", "File C:\\dos\\a.txt?", 1, &picture), vcl::mrAll);
}

TEST(ConfirmationOptions, EveryBoxShowsItsWholeCaption) {
  TConfirmOptsForm form;
  for (QCheckBox* box : {form.DeleteCheck, form.CopyMoveCheck, form.ReplaceCheck}) {
    // The size hint covers the tick box and the caption in the current font; a narrower box would
    // cut the caption.
    const int needed = box->sizeHint().width();
    EXPECT_LE(needed, box->width()) << box->text().toStdString();
    EXPECT_LE(box->x() + box->width(), form.OKBtn->x()) << "clear of the buttons";
  }
}

TEST(ConfirmationOptions, OkTakesTheBoxesAndCancelLeavesTheSwitches) {
  Preference = new TPreference;
  TConfirmOptsForm form;
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest&) {
    EXPECT_TRUE(form.DeleteCheck->isChecked()) << "the boxes show the switches";
    form.DeleteCheck->setChecked(false);
    form.ReplaceCheck->setChecked(false);
    form.OKBtnClick();
    return int(vcl::mrOk);
  });
  // The second showing ticks boxes but does not call OKBtnClick, the one step that copies them to
  // the switches. Delete must first appear unticked, as the first showing stored it.
  script.Then([&](const vcl::ModalRequest&) {
    EXPECT_FALSE(form.DeleteCheck->isChecked());
    form.DeleteCheck->setChecked(true);
    form.CopyMoveCheck->setChecked(false);
    return int(vcl::mrCancel);
  });
  vcl::ShowModal(form);
  EXPECT_FALSE(Preference->ConfirmDelete);
  EXPECT_TRUE(Preference->ConfirmCopyMove);
  EXPECT_FALSE(Preference->ConfirmReplace);
  vcl::ShowModal(form);
  EXPECT_FALSE(Preference->ConfirmDelete) << "Cancel changes nothing";
  EXPECT_TRUE(Preference->ConfirmCopyMove);
  delete Preference;
  // Later tests in the same program must not find a pointer to the deleted record.
  Preference = nullptr;
}

}  // namespace

/*
 * Checks message boxes, the reporting of escaped exceptions, the wait cursor and modal forms in
 * two ways. Some tests let a real Qt box open; as that call blocks, a zero timer queued beforehand
 * finds the visible box from inside its event loop and clicks a button. Others put a ModalScript
 * in place, which answers instead of a user and records each request for later checks. A script
 * takes effect from its construction, so calls made before it in the same test still open the real
 * thing.
 */
#include "platform/vcl/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <stdexcept>

#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "support/modal_script.h"

namespace {

// Presses the button with the given caption on the next message box shown.
void PressWhenShown(const QString& caption) {
  // Must be called before the box is opened. The caption is captured by value because this
  // function has returned by the time the timer fires. It is compared with its & mnemonic, so
  // "&No" matches and "No" does not; without a match nothing is pressed and the box stays open.
  QTimer::singleShot(0, [caption] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // topLevelWidgets also lists hidden windows, so one that is not on screen must be passed
      // over.
      if (!box || !box->isVisible()) continue;
      for (QAbstractButton* b : box->buttons())
        if (b->text() == caption) b->click();
    }
  });
}

TEST(MessageBoxes, RealBoxesReturnThePressedButtonsResult) {
  const struct {
    vcl::TMsgDlgButtons buttons;
    const char* press;
    int result;
  } table[] = {
      {vcl::mbYesNoCancel, "&No", vcl::mrNo},
      {vcl::mbYesNoCancel | vcl::mbAll, "&All", vcl::mrAll},
      {vcl::mbRetryCancel, "&Retry", vcl::mrRetry},
      {vcl::mbOK, "OK", vcl::mrOk},
  };
  for (const auto& row : table) {
    PressWhenShown(row.press);
    EXPECT_EQ(vcl::MessageDlg("Question?", vcl::mtConfirmation, row.buttons, 0), row.result) << row.press;
  }
  PressWhenShown("Cancel");
  EXPECT_EQ(vcl::MessageBox("Go on?", "Caption", vcl::MB_OKCANCEL | vcl::MB_ICONQUESTION), vcl::mrCancel);
}

TEST(MessageBoxes, TheSeamRecordsWhatWasAsked) {
  hvtest::ModalScript script;
  // Answers are used up in the order of the questions: Yes for the MessageDlg, Retry for the
  // MessageBox.
  script.Answer(vcl::mrYes).Answer(vcl::mrRetry);
  EXPECT_EQ(vcl::MessageDlg("Replace?", vcl::mtConfirmation, vcl::mbYesNoCancel | vcl::mbAll, 0), vcl::mrYes);
  EXPECT_EQ(vcl::MessageBox("Disk error", "Copy Disk", vcl::MB_RETRYCANCEL | vcl::MB_ICONHAND), vcl::mrRetry);
  ASSERT_EQ(script.Asked().size(), 2u);
  // MessageDlg is given no caption; this one follows from mtConfirmation. MessageBox passes its
  // own, and its icon flag turns into the type mtError below.
  EXPECT_EQ(script.Asked()[0].caption, "Confirm");
  EXPECT_EQ(script.Asked()[0].buttons, vcl::mbYesNoCancel | vcl::mbAll);
  EXPECT_EQ(script.Asked()[1].caption, "Copy Disk");
  EXPECT_EQ(script.Asked()[1].type, vcl::mtError);
  EXPECT_EQ(script.Asked()[1].buttons, vcl::mbRetryCancel);
}

TEST(MessageBoxes, FlagsMapToTypesAndButtons) {
  EXPECT_EQ(vcl::MessageBoxButtons(vcl::MB_OK), vcl::mbOK);
  // The icon flag shares the word with the button flags and must not add to the button set.
  EXPECT_EQ(vcl::MessageBoxButtons(vcl::MB_YESNO | vcl::MB_ICONQUESTION), vcl::mbYes | vcl::mbNo);
  EXPECT_EQ(vcl::MessageBoxButtons(vcl::MB_ABORTRETRYIGNORE), vcl::mbAbortRetryIgnore);
  EXPECT_EQ(vcl::MessageBoxType(vcl::MB_ICONEXCLAMATION), vcl::mtWarning);
  EXPECT_EQ(vcl::MessageBoxType(vcl::MB_ICONASTERISK), vcl::mtInformation);
  // A word with no icon flag in it gives mtCustom, not one of the types with a picture.
  EXPECT_EQ(vcl::MessageBoxType(vcl::MB_OK), vcl::mtCustom);
}

TEST(Application, AnExceptionEscapingAHandlerGoesToTheErrorBox) {
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);
  bool after = false;
  // Guarded catches the exception and returns normally, which is why the line after it is reached.
  vcl::Application::Guarded([] { throw std::runtime_error("File access denied"); });
  after = true;
  EXPECT_TRUE(after);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, vcl::ModalRequest::Error);
  EXPECT_EQ(script.Asked()[0].text, "File access denied");
  EXPECT_EQ(script.Asked()[0].caption, vcl::Application::Title());
}

TEST(Application, HourglassCursorIsSetAndRestored) {
  vcl::Screen::SetCursor(vcl::crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt keeps override cursors on a stack, so pushing one per call would leave a wait cursor behind
  // after the single crDefault. The null check below shows that a repeated hourglass needs only
  // one restore.
  vcl::Screen::SetCursor(vcl::crHourGlass);
  vcl::Screen::SetCursor(vcl::crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(vcl::Screen::Cursor(), vcl::crDefault);
}

TEST(Forms, ShowModalGivesTheFormsResultAndLetsAScriptFillIt) {
  QDialog form;
  form.setObjectName("TestForm");
  QTimer::singleShot(0, &form, [&] { vcl::SetModalResult(form, vcl::mrRetry); });
  EXPECT_EQ(vcl::ShowModal(form), vcl::mrRetry);
  QTimer::singleShot(0, &form, [&] { form.reject(); });
  EXPECT_EQ(vcl::ShowModal(form), vcl::mrCancel);

  // The two calls above ran the form's real event loop; from here the script answers for the same
  // form, and what it changes in the widget stays after ShowModal returns.
  hvtest::ModalScript script;
  script.Then([](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Form);
    EXPECT_EQ(r.name, "TestForm");
    r.widget->setWindowTitle("filled");
    return int(vcl::mrOk);
  });
  EXPECT_EQ(vcl::ShowModal(form), vcl::mrOk);
  EXPECT_EQ(form.windowTitle(), "filled");
}

TEST(MessageBoxCaption, AShortMessageGetsABoxWideEnoughForItsCaption) {
  struct Case {
    std::string caption, shown;
  };
  const Case cases[] = {{"Holmvale", "Holmvale"}, {"", "Holmvale"}, {"Cannot Copy Disk Image", "Cannot Copy Disk Image"}};
  // Has to come before the boxes open, because the second row expects the application's title in
  // place of its caption.
  vcl::Application::SetTitle("Holmvale");
  for (const Case& c : cases) {
    int width = 0;
    QString title;
    // Width and title are read before the click, as the box closes with it. Capturing locals by
    // reference works because MessageBox blocks until then.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          width = box->width();
          title = box->windowTitle();
          box->buttons().front()->click();
        }
    });
    vcl::MessageBox("Disk full", c.caption, vcl::MB_OK | vcl::MB_ICONHAND);
    EXPECT_EQ(title.toStdString(), c.shown);
    EXPECT_GE(width, vcl::CaptionWidth(QString::fromStdString(c.shown))) << c.shown;
  }
}

TEST(MessageBoxText, AFileNameThatLooksLikeMarkupIsShownAsItStands) {
  // Starts at a value the test does not accept, so it also fails if no box was found.
  Qt::TextFormat format = Qt::RichText;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        format = box->textFormat();
        box->buttons().front()->click();
      }
  });
  // Under Qt's automatic format detection, a text with <i> tags can be taken as rich text, and the
  // tags would vanish from the file name.
  vcl::MessageDlg("Cannot create file C:\\<i>x</i>.txt", vcl::mtError, vcl::mbOK, 0);
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace

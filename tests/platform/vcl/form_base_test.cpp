// The dialog form base: buttons of the standard kinds, guarded handlers,
// the show handler, placement, and the open-file common dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

#include "platform/vcl/forms.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace {

// A form with one button of each kind with a result, a Help button whose
// handler fails, and a count of FormShow calls.
class KindsForm : public vcl::Form {
 public:
  // Buttons go in a row with a step of 76 for a width of 70: lefts 8, 84, 160, 236 and 312, the
  // last ending at 382 inside the 400 of the form. Their order in the vector is the order of the
  // kinds here, and the tests index by it.
  KindsForm() : vcl::Form(nullptr, "KindsForm", "Kinds", {400, 120}) {
    int left = 8;
    for (vcl::ButtonKind k : {vcl::ButtonKind::OK, vcl::ButtonKind::Cancel, vcl::ButtonKind::Yes,
                              vcl::ButtonKind::No, vcl::ButtonKind::All}) {
      buttons.push_back(AddButton(k, {left, 8, 70, 25}));
      left += 76;
    }
    help = AddButton(vcl::ButtonKind::Help, {8, 40, 70, 25}, [] { throw std::runtime_error("Help file damaged"); });
  }
  void FormShow() override { ++shown; }

  std::vector<QPushButton*> buttons;
  QPushButton* help;
  int shown = 0;
};

TEST(FormBase, EachButtonKindEndsTheFormWithItsResult) {
  KindsForm form;
  EXPECT_EQ(form.objectName(), "KindsForm");
  EXPECT_EQ(form.windowTitle(), "Kinds");
  EXPECT_EQ(form.size(), QSize(400, 120));
  // Paired by index with form.buttons, so it must follow the order in which KindsForm adds them.
  const int results[] = {vcl::mrOk, vcl::mrCancel, vcl::mrYes, vcl::mrNo, vcl::mrAll};
  for (std::size_t i = 0; i < form.buttons.size(); ++i) {
    SCOPED_TRACE(form.buttons[i]->text().toStdString());
    // ShowModal does not return until the form ends, so the click is queued first and runs from
    // the modal loop.
    QTimer::singleShot(0, &form, [&form, i] { form.buttons[i]->click(); });
    EXPECT_EQ(vcl::ShowModal(form), results[i]);
  }
  QTimer::singleShot(0, &form, [&form] { form.reject(); });
  EXPECT_EQ(vcl::ShowModal(form), vcl::mrCancel) << "Escape and the close box give Cancel";
  // The same form object is shown each time, and FormShow runs on every show: five buttons plus
  // the reject make six.
  EXPECT_EQ(form.shown, 6);
  EXPECT_TRUE(form.buttons[2]->isDefault()) << "Yes, set after OK, is the default";
  EXPECT_EQ(form.buttons[2]->text(), "&Yes");
}

TEST(FormBase, AFailingHandlerIsReportedAndTheFormStaysOpen) {
  KindsForm form;
  hvtest::ModalScript script;
  // Meant for the error box that the failing handler brings up. Showing the form with show() is
  // not modal and asks nothing, so exactly one request is recorded.
  script.Answer(vcl::mrOk);
  form.show();
  form.help->click();
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, vcl::ModalRequest::Error);
  EXPECT_EQ(script.Asked()[0].text, "Help file damaged");
  EXPECT_TRUE(form.isVisible());
}

TEST(FormBase, AScriptedFormStillGetsItsShowHandler) {
  KindsForm form;
  hvtest::ModalScript script;
  // The step runs in place of the user, after FormShow but before ShowModal returns; its return
  // value becomes the form's result.
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.name, "KindsForm");
    EXPECT_EQ(r.caption, "Kinds");
    EXPECT_EQ(form.shown, 1) << "filled before the script looks at it";
    return int(vcl::mrNo);
  });
  EXPECT_EQ(vcl::ShowModal(form), vcl::mrNo);
}

TEST(FormBase, TheFirstShowIsCentredOnTheScreenLaterOnesStayWhereLeft) {
  KindsForm form;
  form.show();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The slack of two pixels covers rounding when sizes are halved to whole pixels.
  EXPECT_LE(std::abs(form.geometry().center().x() - area.center().x()), 2);
  EXPECT_LE(std::abs(form.geometry().center().y() - area.center().y()), 2);
  form.hide();
  // A spot near the corner, far from the centre, so that centring again on the second show could
  // not go unnoticed.
  form.move(area.topLeft() + QPoint(5, 7));
  form.show();
  EXPECT_EQ(form.pos(), area.topLeft() + QPoint(5, 7));
}

TEST(FormBase, BrowseForFileGivesTheChosenHostPathOrNothing) {
  hvtest::TempDir dir;
  const std::string file = dir.WriteFile("bin/tool.exe", "MZ");
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::CommonDialog);
    EXPECT_EQ(r.name, "BrowseDlg");
    // The request carries the real dialog, so its title, filters and directory can be read and a
    // file selected in it, as a user would do before pressing OK.
    auto* d = qobject_cast<QFileDialog*>(r.widget);
    EXPECT_EQ(d->windowTitle(), "Browse");
    EXPECT_EQ(d->nameFilters(), (QStringList{"Programs (*.exe)", "All Files (*)"}));
    EXPECT_EQ(d->directory().absolutePath().toStdString(), dir / "bin");
    d->selectFile(QString::fromStdString(file));
    return int(vcl::mrOk);
  });
  script.Answer(vcl::mrCancel);
  EXPECT_EQ(vcl::BrowseForFile(nullptr, {"Programs (*.exe)", "All Files (*)"}, dir / "bin"), file);
  // The second answer is Cancel, which gives no value at all rather than an empty path.
  EXPECT_EQ(vcl::BrowseForFile(nullptr, {"All Files (*)"}), std::nullopt);
}

}  // namespace

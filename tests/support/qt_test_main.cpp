// The main of every widget test binary: one QApplication on the offscreen
// platform, in a private home, with a guard against a box no script answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "support/private_home.h"

namespace {

// A real modal window that stays open this long was not expected by the
// test (no script answered it); nothing would ever close it offscreen.
constexpr int kModalPatienceSeconds = 15;

// Ends the binary, naming the window, when one modal window stays open
// past the patience: the regression then fails in seconds, not at the
// test runner's timeout.
void GuardAgainstUnansweredModals(QApplication& app) {
  auto* timer = new QTimer(&app);
  auto* seen = new QWidget*(nullptr);
  auto* seconds = new int(0);
  QObject::connect(timer, &QTimer::timeout, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    *seconds = modal && modal == *seen ? *seconds + 1 : 0;
    *seen = modal;
    if (*seconds < kModalPatienceSeconds) return;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    std::fprintf(stderr, "A modal window no test script answered stayed open %d s: \"%s\" %s\n",
                 kModalPatienceSeconds, modal->windowTitle().toUtf8().constData(),
                 box ? box->text().toUtf8().constData() : modal->objectName().toUtf8().constData());
    std::fflush(stderr);
    std::abort();
  });
  timer->start(1000);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  hvtest::PrivateHome home;
  QApplication app(argc, argv);
  GuardAgainstUnansweredModals(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The File Search command through the main window: the start directory
// from the current icon, the chosen result shown in the columns, and the
// current directory put back after a Cancel.
#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include "main_window_fixture.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/qt_strings.h"
#include "search/search_dialog.h"
#include "search/search_progress_dialog.h"
#include "search/found_list_model.h"
#include "support/modal_script.h"

namespace {

class FileSearchCommand : public MainWindowTest {
 protected:
  // Answers the search dialog with a pattern and OK.
  static hvtest::ModalScript::Handler Ask(const std::string& pattern, std::string* startShown = nullptr) {
    return [pattern, startShown](const vcl::ModalRequest& r) {
      auto* form = qobject_cast<TSrchForm*>(r.widget);
      EXPECT_TRUE(form) << r.name;
      if (!form) return int(vcl::mrCancel);
      if (startShown) *startShown = vcl::FromQ(form->StartDirEdit->text());
      form->SearchEdit->setText(vcl::ToQ(pattern));
      form->OKBtn->click();
      return int(vcl::mrOk);
    };
  }
  // Lets the results window search, then chooses the result `pick`.
  static hvtest::ModalScript::Handler Choose(const std::string& pick) {
    return [pick](const vcl::ModalRequest& r) {
      auto* form = qobject_cast<TSearchProgForm*>(r.widget);
      EXPECT_TRUE(form) << r.name;
      if (!form) return int(vcl::mrCancel);
      form->FormActivate();
      for (int i = 0; i < form->FoundList().Count(); ++i)
        if (form->FoundList().Line(i) == pick) form->FoundListBox->setCurrentIndex(form->FoundList().index(i, 0));
      EXPECT_EQ(form->SelectedResult(), pick);
      return int(vcl::mrOk);
    };
  }
};

TEST_F(FileSearchCommand, TheChosenResultIsSelectedInTheColumns) {
  dir_.WriteFile("root/home/me/projects/my file [2].txt", "x");
  dir_.MakeDir("root/home/me/projects/old [b]");
  dir_.WriteFile("root/top.txt", "x");
  auto f = StartAt("[projects]");
  struct Case {
    const char* pattern;
    const char* pick;
    const char* path;
    std::string names;
    int level;
  };
  const std::vector<Case> cases = {
      {"*.txt", "C:\\home\\me\\projects\\my file [2].txt", "C:\\home\\me\\projects\\",
       dos::NameToEntry("my file [2].txt", false) + " ", 5},
      {"old*", "C:\\home\\me\\projects\\old [b]", "C:\\home\\me\\projects\\", dos::NameToEntry("old [b]", true) + " ", 5},
  };
  for (const Case& c : cases) {
    std::string start;
    hvtest::ModalScript script;
    script.Then(Ask(c.pattern, &start)).Then(Choose(c.pick));
    f->FileSearch1->trigger();
    EXPECT_EQ(start, "C:\\home\\me\\projects");
    EXPECT_EQ(f->BrowsePanel1->CurrentState.GetPath(), c.path) << c.pattern;
    EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), c.names) << c.pattern;
    EXPECT_EQ(f->BrowsePanel1->CurrentState.GetListIndex(), c.level) << c.pattern;
  }
  // A result in a root directory is selected in the root's list.
  ClickRow(f->BrowsePanel1->List(1), 0);
  hvtest::ModalScript script;
  std::string start;
  script.Then(Ask("top.txt", &start)).Then(Choose("C:\\top.txt"));
  f->FileSearch1->trigger();
  EXPECT_EQ(start, "C:\\");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetPath(), "C:\\");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetNames(), "top.txt ");
  EXPECT_EQ(f->BrowsePanel1->CurrentState.GetListIndex(), 2);
}

TEST_F(FileSearchCommand, CancelPutsTheCurrentDirectoryBack) {
  auto f = StartAt("notes.txt");
  const std::string before = dos::GetDir();
  EXPECT_EQ(before, "C:\\home\\me");
  hvtest::ModalScript script;
  std::string start;
  script.Then(Ask("*.txt", &start)).Then([](const vcl::ModalRequest& r) {
    auto* form = qobject_cast<TSearchProgForm*>(r.widget);
    form->StartDir = "C:\\home";  // the walk moves the current directory to C:\ and below
    form->FormActivate();
    EXPECT_EQ(dos::GetDir(), "C:\\");
    return int(vcl::mrCancel);
  });
  f->FileSearch1->trigger();
  EXPECT_EQ(start, "C:\\home\\me");
  EXPECT_EQ(dos::GetDir(), before);
  // Cancelling the search dialog starts nothing.
  hvtest::ModalScript cancel;
  cancel.Answer(vcl::mrCancel);
  f->FileSearch1->trigger();
  EXPECT_EQ(cancel.Asked().size(), 1u);
}

// Closing the window while a search walks keeps it until the walk has
// unwound: the close asks whether to stop, Yes stops the search, and the
// window closes once it has ended.
TEST_F(FileSearchCommand, ClosingDuringASearchStopsItFirst) {
  for (int d = 0; d < 20; ++d) dir_.WriteFile("root/home/me/projects/d" + std::to_string(d) + "/f.txt", "x");
  auto f = StartAt("[projects]");
  bool shownWhenAsked = false, walkEndedFirst = false;
  hvtest::ModalScript script;
  script.Then(Ask("*.txt")).Then([&](const vcl::ModalRequest& r) {
    auto* form = qobject_cast<TSearchProgForm*>(r.widget);
    QMetaObject::invokeMethod(f.get(), "close", Qt::QueuedConnection);
    form->FormActivate();
    walkEndedFirst = f->isVisible();
    EXPECT_LT(form->FoundList().Count(), 20) << "the walk stopped early";
    return int(vcl::mrCancel);
  });
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.text, "A search is in progress.\nStop it and close Holmvale?");
    shownWhenAsked = f->isVisible();
    return int(vcl::mrYes);
  });
  f->FileSearch1->trigger();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(shownWhenAsked);
  EXPECT_TRUE(walkEndedFirst) << "nothing closed under the running walk";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); })) << "the window closes once the search has ended";
}

}  // namespace

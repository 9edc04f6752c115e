// The File menu's Copy, Move and Delete commands, their dialogs and the
// directory browse dialog, checked on the disk afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "fileops/yes_to_all_dialog.h"
#include "icons/file_icon.h"
#include "main/copy_dialog.h"
#include "main/directory_browse_dialog.h"
#include "main/move_dialog.h"
#include "main/main_window_fixture.h"
#include "platform/dos/name_rules.h"
#include "settings/preferences.h"
#include "support/modal_script.h"

namespace fs = std::filesystem;

namespace {

class MainFileCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // One file at the top and one a level deeper, so a copy, move or delete that does not go all
    // the way down shows up at projects/old/v1.txt.
    dir_.WriteFile("root/home/me/projects/plan.txt", "p");
    dir_.MakeDir("root/home/me/projects/old");
    dir_.WriteFile("root/home/me/projects/old/v1.txt", "1");
  }

  // The host directory behind C:\home\me. Checks read it directly, so they do not depend on what
  // the window believes is there.
  fs::path Me() { return dir_ / "root/home/me"; }

  // Fills the Copy or Move dialog: To (and From, unless empty) and OK.
  // What the command showed in From and the current directory goes to `shown`.
  static hvtest::ModalScript::Handler Fill(std::string to, std::string from = "",
                                           std::string* shownFrom = nullptr, std::string* shownDir = nullptr) {
    // Captured by value, because the script calls the handler after Fill has returned. The two
    // pointers are copied as pointers: the strings they name must live until the command has run.
    return [=](const vcl::ModalRequest& r) {
      auto* dlg = qobject_cast<TCopyMoveForm*>(r.widget);
      EXPECT_TRUE(dlg) << r.name;
      // With some other dialog the cast gives null; cancelling ends the command with a failed
      // check instead of a crash.
      if (!dlg) return int(vcl::mrCancel);
      // Read before the fields are filled below, so this is what the command proposed and not what
      // the test typed.
      if (shownFrom) *shownFrom = dlg->FromEdit->text().toStdString();
      if (shownDir) *shownDir = dlg->CurrentDirLabel->Path().toStdString();
      // An empty `from` means "leave the field as the command filled it", so this helper cannot be
      // used to test an empty From field.
      if (!from.empty()) dlg->FromEdit->setText(QString::fromStdString(from));
      dlg->ToEdit->setText(QString::fromStdString(to));
      return int(vcl::mrOk);
    };
  }
  // Answers a confirmation, recording the question's caption and text.
  static hvtest::ModalScript::Handler Confirm(int answer, std::vector<std::string>* asked) {
    // `asked` may be null when a test does not care about the wording. Otherwise each question
    // adds one string, caption first, such as "Confirm Copy: " and then the label's text, so its
    // size is also the number of questions.
    return [=](const vcl::ModalRequest& r) {
      EXPECT_EQ(r.name, "YesToAllDialog");
      if (asked && YesToAllDialog) asked->push_back(r.caption + ": " + YesToAllDialog->FileName->text().toStdString());
      return answer;
    };
  }
};

// ---- Copy and Move ----------------------------------------------------------------------------

TEST_F(MainFileCommandsTest, CopyOfAFileShowsItAndCopiesItWhereToSays) {
  struct Case {
    std::string to;
    fs::path copy;  // relative to C:\home\me: the copy of notes.txt
  };
  // An existing directory, with or without a trailing backslash, keeps the file's name; a last
  // part that does not exist yet, renamed.txt, becomes the name of the copy.
  const Case cases[] = {
      {"C:\\home\\me\\projects", "projects/notes.txt"},
      {"C:\\home\\me\\projects\\", "projects/notes.txt"},
      {"C:\\home\\me\\projects\\renamed.txt", "projects/renamed.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    auto f = StartAt("notes.txt");
    std::string shownFrom, shownDir;
    std::vector<std::string> asked;
    {
      hvtest::ModalScript script;
      script.Then(Fill(c.to, "", &shownFrom, &shownDir)).Then(Confirm(vcl::mrYes, &asked));
      f->Copy1->trigger();
      // Nothing pending means that both the dialog and the confirmation came up and took their
      // answers.
      EXPECT_EQ(script.Pending(), 0u);
    }
    EXPECT_EQ(shownFrom, "C:\\home\\me\\notes.txt");
    EXPECT_EQ(shownDir, "C:\\home\\me");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Confirm Copy: ", 0), 0u) << asked[0];
    EXPECT_EQ(hvtest::ReadFile(Me() / c.copy), "n");
    EXPECT_EQ(hvtest::ReadFile(Me() / "notes.txt"), "n") << "a copy keeps its source";
    // The first two cases write the same file. Without this removal the second could pass on the
    // copy the first one left.
    fs::remove(Me() / c.copy);
  }
}

// A directory whose host name holds a character DOS paths escape is shown
// by its real name; From keeps the DOS path, which is what a copy takes.
TEST_F(MainFileCommandsTest, TheCurrentDirectoryIsShownByItsRealName) {
  // The colon is legal in a host name but not in a DOS one. It is escaped as a bar and its
  // two-digit hex code, 3A, so a:b is listed as a|3Ab; the b after the code is the name's own
  // letter.
  dir_.WriteFile("root/home/me/a:b/x.txt", "x");
  auto f = StartAt("[a|3Ab]");
  // Column 4 lists C:\home\me and column 5 the directory selected in it, so the file is picked one
  // column further right.
  ClickEntry(*f, 5, "x.txt");
  std::string shownFrom, shownDir;
  hvtest::ModalScript script;
  script.Then(Fill("C:\\home\\me", "", &shownFrom, &shownDir)).Then(Confirm(vcl::mrYes, nullptr));
  f->Copy1->trigger();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(shownDir, "C:\\home\\me\\a:b");
  EXPECT_EQ(shownFrom, "C:\\home\\me\\a|3Ab\\x.txt");
  EXPECT_EQ(hvtest::ReadFile(Me() / "x.txt"), "x");
}

TEST_F(MainFileCommandsTest, CopyOfADirectoryTreeLandsInTheDirectoryToNames) {
  // The projects tree, selected or typed over the From field the command
  // filled with another selection, is copied into C:\home.
  struct Case {
    // `entry` is written as the list shows it, with brackets round a directory. An empty `from`
    // keeps what the command put in the field.
    std::string entry, from, to;
  };
  const Case cases[] = {
      {"[projects]", "", "C:\\home"},
      {"notes.txt", "C:\\home\\me\\projects\\", "C:\\home\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + " " + c.from + " -> " + c.to);
    auto f = StartAt(c.entry);
    std::string shownFrom;
    std::vector<std::string> asked;
    {
      hvtest::ModalScript script;
      script.Then(Fill(c.to, c.from, &shownFrom)).Then(Confirm(vcl::mrYes, &asked));
      f->Copy1->trigger();
      EXPECT_EQ(script.Pending(), 0u);
    }
    // From shows the selection even in the second case, where notes.txt is selected and the
    // projects path is typed over it only afterwards.
    EXPECT_EQ(shownFrom, "C:\\home\\me\\" + (c.entry[0] == '[' ? std::string("projects") : c.entry));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Confirm Copy: ", 0), 0u) << asked[0];
    EXPECT_EQ(hvtest::ReadFile(dir_ / "root/home/projects/old/v1.txt"), "1");
    EXPECT_EQ(hvtest::ReadFile(Me() / "projects/old/v1.txt"), "1") << "a copy keeps its source";
    // Cleared so that the second case has to make the whole tree again and cannot pass on the
    // first one's copy.
    fs::remove_all(dir_ / "root/home/projects");
  }
}

TEST_F(MainFileCommandsTest, MoveTakesADirectoryTreeAndRefreshesTheBrowsePanel) {
  auto f = StartAt("[projects]");
  hvtest::ModalScript script;
  script.Then(Fill("C:\\home")).Then(Confirm(vcl::mrYes, nullptr));
  f->Move1->trigger();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_FALSE(fs::exists(Me() / "projects"));
  EXPECT_EQ(hvtest::ReadFile(dir_ / "root/home/projects/old/v1.txt"), "1");
  // Both ends of the move are re-read: column 4, C:\home\me, has lost the entry (-1 is "not
  // listed") and column 3, C:\home, has gained it.
  EXPECT_EQ(f->BrowsePanel1->FileList(4)->IndexOfEntry("[projects]"), -1);
  EXPECT_GE(f->BrowsePanel1->FileList(3)->IndexOfEntry("[projects]"), 0);
}

TEST_F(MainFileCommandsTest, MoveOfAFileToANewNameRenamesIt) {
  auto f = StartAt("todo.txt");
  hvtest::ModalScript script;
  // done.txt does not exist but its directory does, so the last part of To is taken as the new
  // name.
  script.Then(Fill("C:\\home\\me\\done.txt")).Then(Confirm(vcl::mrYes, nullptr));
  f->Move1->trigger();
  EXPECT_FALSE(fs::exists(Me() / "todo.txt"));
  EXPECT_EQ(hvtest::ReadFile(Me() / "done.txt"), "t");
}

TEST_F(MainFileCommandsTest, RefusedTransfersSayWhyAndChangeNothing) {
  struct Case {
    bool move;
    std::string entry, from, to, message;
  };
  // The root is refused whatever To says, and a directory is refused when To is not an existing
  // directory. A path that does not exist, C:\home\nowhere, counts as a file here just as
  // notes.txt does.
  const Case cases[] = {
      {true, "notes.txt", "C:\\", "C:\\home\\me\\projects", "Cannot move the root directory"},
      {false, "notes.txt", "C:\\", "C:\\home", "Cannot copy the root directory"},
      {false, "[projects]", "", "C:\\home\\nowhere", "Cannot copy a directory to a file"},
      {true, "[projects]", "", "C:\\home\\me\\notes.txt", "Cannot move a directory to a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto f = StartAt(c.entry);
    hvtest::ModalScript script;
    script.Then(Fill(c.to, c.from)).Answer(vcl::mrOk);
    (c.move ? f->Move1 : f->Copy1)->trigger();
    // The dialog and the warning only: the refusal comes before any confirmation is asked.
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].kind, vcl::ModalRequest::Message);
    EXPECT_EQ(script.Asked()[1].type, vcl::mtWarning);
    EXPECT_EQ(script.Asked()[1].buttons, vcl::mbOK);
    EXPECT_EQ(script.Asked()[1].text, c.message);
    EXPECT_TRUE(fs::exists(Me() / "projects/old/v1.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "root/home/nowhere"));
    EXPECT_EQ(hvtest::ReadFile(Me() / "notes.txt"), "n");
  }
}

TEST_F(MainFileCommandsTest, CancelOrAnEmptyFieldTransfersNothing) {
  auto f = StartAt("notes.txt");
  {
    hvtest::ModalScript script;
    script.Answer(vcl::mrCancel);
    f->Copy1->trigger();
    EXPECT_EQ(script.Asked().size(), 1u);
  }
  {
    hvtest::ModalScript script;
    // Blanks alone count as an empty field. The dialog is answered OK, yet neither a confirmation
    // nor a message follows.
    script.Then(Fill("  "));
    f->Move1->trigger();
    EXPECT_EQ(script.Asked().size(), 1u) << "no question, no transfer";
  }
  EXPECT_EQ(hvtest::ReadFile(Me() / "notes.txt"), "n");
}

TEST_F(MainFileCommandsTest, ADestinationThatDoesNotExistIsReportedAndNothingIsWritten) {
  auto f = StartAt("notes.txt");
  // Counted before the command, so that icons it makes as children of the window and leaves behind
  // on the error path would raise the number.
  const auto icons = f->findChildren<TFileIcon2*>().size();
  hvtest::ModalScript script;
  // The missing part is the directory, not just the file name, so the copy fails after the
  // confirmation. The last answer takes any number of boxes; the size check below holds them to
  // one error.
  script.Then(Fill("C:\\home\\nowhere\\x.txt")).Then(Confirm(vcl::mrYes, nullptr)).AnswerAllWith(vcl::mrOk);
  f->Copy1->trigger();
  ASSERT_EQ(script.Asked().size(), 3u);
  EXPECT_EQ(script.Asked()[2].kind, vcl::ModalRequest::Error) << script.Asked()[2].text;
  EXPECT_FALSE(fs::exists(dir_ / "root/home/nowhere"));
  EXPECT_EQ(hvtest::ReadFile(Me() / "notes.txt"), "n");
  EXPECT_EQ(f->findChildren<TFileIcon2*>().size(), icons) << "the command's icons are freed after an error";
}

// ---- The directory browse dialog -------------------------------------------------------------

TEST_F(MainFileCommandsTest, ToBrowsePutsThePickedDirectoryInTheToField) {
  struct Case {
    std::string dir, choose, expect;
  };
  const Case cases[] = {
      {"C:\\home\\me", "[projects]", "C:\\home\\me\\projects"},
      {"C:\\home\\me", "", "C:\\home\\me"},
      {"C:\\", "[home]", "C:\\home"},
  };
  // One window serves the cases, since each ends in Cancel and leaves the files as they were.
  auto f = StartAt("notes.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + " " + c.choose);
    std::string to, selection;
    hvtest::ModalScript script;
    // The handlers nest: click() opens the browse dialog, the second handler answers that, and
    // only then does click() return. To is therefore read after the picked directory has been put
    // in it.
    script.Then([&](const vcl::ModalRequest& r) {
      auto* dlg = qobject_cast<TCopyMoveForm*>(r.widget);
      dlg->ToBrowseBtn->click();
      to = dlg->ToEdit->text().toStdString();
      return int(vcl::mrCancel);
    });
    script.Then([&](const vcl::ModalRequest& r) {
      auto* dlg = qobject_cast<TDirBrowseDlg*>(r.widget);
      EXPECT_EQ(r.caption, "Directory Browse");
      EXPECT_TRUE(dlg->SetDirectory(c.dir));
      QList<QListWidgetItem*> items = dlg->FileListBox1->findItems(QString::fromStdString(c.choose), Qt::MatchExactly);
      // With nothing to choose, no row is made current. The edit field then shows *.* and the
      // result is the listed directory itself.
      if (!c.choose.empty() && !items.isEmpty()) dlg->FileListBox1->setCurrentItem(items.front());
      selection = dlg->FileEdit->text().toStdString();
      return int(vcl::mrOk);
    });
    f->Copy1->trigger();
    EXPECT_EQ(selection, c.choose.empty() ? "*.*" : c.choose);
    EXPECT_EQ(to, c.expect);
  }
}

TEST_F(MainFileCommandsTest, BrowseDialogListsOnlyTrueSubdirectoriesAndFollowsThePathList) {
  auto f = StartAt("notes.txt");
  TDirBrowseDlg dlg(f.get());
  ASSERT_TRUE(dlg.SetDirectory("C:\\home\\me"));
  // Blanks round the text are dropped, so the comparisons are about names and their order, not
  // about how the rows are indented.
  const auto texts = [](QListWidget* list) {
    std::vector<std::string> t;
    for (int i = 0; i < list->count(); ++i) t.push_back(list->item(i)->text().trimmed().toStdString());
    return t;
  };
  EXPECT_EQ(texts(dlg.FileListBox1), std::vector<std::string>{"[projects]"});
  EXPECT_EQ(texts(dlg.DirectoryListBox), (std::vector<std::string>{"C:\\", "home", "me", "projects"}));
  EXPECT_EQ(dlg.DirLabel->Path().toStdString(), "C:\\home\\me");
  EXPECT_EQ(dlg.DriveComboBox->currentText().toStdString(), "c:");
  // A failed change returns false and leaves the dialog where it was.
  EXPECT_FALSE(dlg.SetDirectory("C:\\home\\nowhere"));
  EXPECT_EQ(dlg.Directory(), "C:\\home\\me");

  // Choosing a directory of the path list makes it current.
  emit dlg.DirectoryListBox->itemActivated(dlg.DirectoryListBox->item(3));
  EXPECT_EQ(dlg.Directory(), "C:\\home\\me\\projects");
  EXPECT_EQ(texts(dlg.FileListBox1), std::vector<std::string>{"[old]"});
  // The list now belongs to C:\home\me\projects, but its upper rows are the same, so row 1 is
  // still home.
  emit dlg.DirectoryListBox->itemActivated(dlg.DirectoryListBox->item(1));
  EXPECT_EQ(dlg.Directory(), "C:\\home");
  // With no subdirectory selected, the result is the current directory.
  EXPECT_EQ(dlg.Result(), "C:\\home");
}

TEST_F(MainFileCommandsTest, CopyToABrowsedDirectoryLandsThere) {
  auto f = StartAt("todo.txt");
  hvtest::ModalScript script;
  script.Then([](const vcl::ModalRequest& r) {
    auto* dlg = qobject_cast<TCopyMoveForm*>(r.widget);
    dlg->ToBrowseBtn->click();
    return int(vcl::mrOk);
  });
  script.Then([](const vcl::ModalRequest& r) {
    auto* dlg = qobject_cast<TDirBrowseDlg*>(r.widget);
    dlg->SetDirectory("C:\\home\\me\\projects");
    // old is the only subdirectory of projects, so row 0 is [old]. The selected row is added to
    // the directory, and the file lands in projects\old.
    dlg->FileListBox1->setCurrentRow(0);
    return int(vcl::mrOk);
  });
  // The confirmation comes third, after the copy dialog and the browse dialog opened from inside
  // it.
  script.Then(Confirm(vcl::mrYes, nullptr));
  f->Copy1->trigger();
  EXPECT_EQ(hvtest::ReadFile(Me() / "projects/old/todo.txt"), "t");
}

// A copy that an error ends part-way still has the lists it touched
// re-read before the error is shown, and their selections stay.
TEST_F(MainFileCommandsTest, ATransferEndedByAnErrorLeavesTheListsTrue) {
  dir_.WriteFile("root/home/me/src/a.txt", "a");
  // A FIFO has no file contents to copy, so the transfer fails at this entry, after the target
  // directory has been made.
  ASSERT_EQ(::mkfifo((Me() / "src/pipe").c_str(), 0644), 0);
  auto f = StartAt("[projects]");
  // Gives the target's own list a selection, which re-reading that list could otherwise lose.
  ClickEntry(*f, 5, "plan.txt");
  TBrowseList* projects = f->BrowsePanel1->FileList(5);
  ASSERT_EQ(projects->IndexOfEntry("[src]"), -1);
  bool listedWhenTold = false;
  std::string selectedWhenTold;
  hvtest::ModalScript script;
  script.Then(Fill("C:\\home\\me\\projects", "C:\\home\\me\\src")).Then(Confirm(vcl::mrYes, nullptr));
  // The list is looked at from inside the error box. A check after trigger() could not tell
  // whether the list was re-read before the box or only once it was closed.
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Error);
    listedWhenTold = projects->IndexOfEntry("[src]") >= 0;
    selectedWhenTold = projects->GetSelectedName();
    return int(vcl::mrOk);
  });
  f->Copy1->trigger();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(fs::exists(Me() / "projects/src")) << "what was copied stays";
  EXPECT_TRUE(listedWhenTold) << "the target's list shows the copied tree";
  EXPECT_EQ(selectedWhenTold, "plan.txt");
}

// Closing the window during a copy keeps it until the copy has ended: it
// asks whether to stop; Yes stops the copy at a safe point (no partial or
// scratch file) and the window then closes, writing the settings; No lets
// the copy finish and the window stays.
TEST_F(MainFileCommandsTest, ClosingDuringACopyAsksWhetherToStopIt) {
  const std::vector<std::string> files = {"a.bin", "b.bin", "c.bin"};
  // Each file is 100000 bytes long, so a copy cut short differs from its source when the contents
  // are compared.
  for (const std::string& n : files) dir_.WriteFile("root/home/me/src/" + n, std::string(100000, 'x'));
  for (const int answer : {vcl::mrNo, vcl::mrYes}) {
    SCOPED_TRACE(answer == vcl::mrYes ? "stopped" : "not stopped");
    // The second round must start without the first one's copies, or the stopped copy would seem
    // complete. Removing a missing tree, as in the first round, is no error.
    fs::remove_all(Me() / "projects/src");
    auto f = StartAt("[projects]");
    bool shownWhenAsked = false;
    {
      hvtest::ModalScript script;
      script.Then(Fill("C:\\home\\me\\projects", "C:\\home\\me\\src"));
      script.Then([&](const vcl::ModalRequest& r) {
        // The close request arrives while the copy handles messages.
        QMetaObject::invokeMethod(f.get(), "close", Qt::QueuedConnection);
        return Confirm(vcl::mrYes, nullptr)(r);
      });
      script.Then([&](const vcl::ModalRequest& r) {
        EXPECT_EQ(r.caption, "Confirm");
        EXPECT_EQ(r.text, "A copy is in progress.\nStop it and close Holmvale?");
        shownWhenAsked = f->isVisible();
        return answer;
      });
      f->Copy1->trigger();
      EXPECT_EQ(script.Pending(), 0u);
    }
    EXPECT_TRUE(shownWhenAsked) << "the window stays while the copy runs";
    std::vector<std::string> copied;
    // Iterating a missing directory throws, so even the stopped round needs the copy to have made
    // projects/src.
    for (const auto& e : fs::directory_iterator(Me() / "projects/src")) {
      copied.push_back(e.path().filename().string());
      EXPECT_EQ(hvtest::ReadFile(e.path()), std::string(100000, 'x')) << "no partial file";
    }
    // The directory is read in no set order; sorting makes the comparison with `files` hold.
    std::sort(copied.begin(), copied.end());
    if (answer == vcl::mrYes) {
      // Where the copy stops depends on when the message is handled, so nought, one or two whole
      // files are all accepted.
      EXPECT_LT(copied.size(), files.size()) << "the copy stopped";
      // A scratch file would be a name that is not among the sources.
      for (const std::string& n : copied) EXPECT_NE(std::find(files.begin(), files.end(), n), files.end()) << n;
      EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); })) << "and the window closes once it has";
      f.reset();
      EXPECT_TRUE(fs::exists(IniName())) << "with its settings written";
    } else {
      EXPECT_EQ(copied, files);
      EXPECT_TRUE(f->isVisible());
    }
  }
}

// ---- Delete -----------------------------------------------------------------------------------

// The sentence a confirmation of a Delete to the Trash ends with.
const std::string kToTrash = "It is moved to the Trash.";

TEST_F(MainFileCommandsTest, DeleteAsksAboutOneEntryAndDeletesOnYesOnly) {
  struct Case {
    std::string entry;
    int answer;
    bool gone;
  };
  const Case cases[] = {
      {"notes.txt", vcl::mrYes, true},    {"notes.txt", vcl::mrNo, false},    {"notes.txt", vcl::mrCancel, false},
      {"[projects]", vcl::mrYes, true},   {"[projects]", vcl::mrNo, false},   {"[projects]", vcl::mrCancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + " " + std::to_string(c.answer));
    const bool isDir = c.entry[0] == '[';
    const fs::path target = Me() / (isDir ? "projects" : c.entry);
    auto f = StartAt(c.entry);
    std::vector<std::string> asked;
    hvtest::ModalScript script;
    script.Then(Confirm(c.answer, &asked));
    f->Delete1->trigger();
    ASSERT_EQ(asked.size(), 1u);
    // One directory is asked about with "Including All"; the same directory in a selection of
    // several gets "Including Any", as the test of several entries expects.
    EXPECT_EQ(asked[0], isDir ? "Confirm Delete: C:\\home\\me\\projects?\n(Including All Sub-Directories)\n" + kToTrash
                              : "Confirm Delete: C:\\home\\me\\notes.txt?\n" + kToTrash);
    EXPECT_EQ(fs::exists(target), !c.gone);
    if (!c.gone && isDir) {
      EXPECT_TRUE(fs::exists(Me() / "projects/old/v1.txt"));
    }
    EXPECT_EQ(f->BrowsePanel1->FileList(4)->IndexOfEntry(c.entry) >= 0, !c.gone) << "the column is re-read";
    EXPECT_TRUE(fs::exists(Me() / "todo.txt"));
    // What a Yes deleted is put back for the next case. Writing v1.txt also makes the old
    // directory again.
    if (c.gone && isDir) {
      dir_.WriteFile("root/home/me/projects/plan.txt", "p");
      dir_.WriteFile("root/home/me/projects/old/v1.txt", "1");
    }
    if (c.gone && !isDir) dir_.WriteFile("root/home/me/notes.txt", "n");
  }
}

// The window's Delete of a tree holding a directory named to climb out of
// it deletes that tree only.
TEST_F(MainFileCommandsTest, DeleteOfATreeNeverReachesOutsideIt) {
  dir_.WriteFile("root/home/me/keep2/k.txt", "k");
  dir_.WriteFile("root/home/me/projects/x\\..\\..\\keep2/inner.txt", "i");
  dir_.WriteFile("root/home/me/projects/a\\..\\..\\todo.txt", "t");
  auto f = StartAt("[projects]");
  hvtest::ModalScript script;
  script.Then(Confirm(vcl::mrYes, nullptr));
  f->Delete1->trigger();
  EXPECT_FALSE(fs::exists(Me() / "projects"));
  EXPECT_EQ(hvtest::ReadFile(Me() / "keep2/k.txt"), "k");
  EXPECT_TRUE(fs::exists(Me() / "todo.txt"));
  EXPECT_TRUE(fs::exists(Me() / "notes.txt"));
}

TEST_F(MainFileCommandsTest, DeleteOfSeveralEntriesFollowsTheAnswers) {
  dir_.WriteFile("root/home/me/zz.txt", "z");
  // The start selects projects, and the three Ctrl clicks add to it, which makes the four selected
  // entries checked below.
  auto f = StartAt("[projects]");
  ClickEntry(*f, 4, "notes.txt", Qt::ControlModifier);
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  ClickEntry(*f, 4, "zz.txt", Qt::ControlModifier);
  ASSERT_EQ(f->ScrollPanel21->CurrentIcon()->Kind, ikMultiple);
  ASSERT_EQ(f->ScrollPanel21->CurrentIcon()->NumSelect, 4);
  std::vector<std::string> asked;
  hvtest::ModalScript script;
  script.Then(Confirm(vcl::mrYes, &asked)).Then(Confirm(vcl::mrNo, &asked)).Then(Confirm(vcl::mrAll, &asked));
  f->Delete1->trigger();
  ASSERT_EQ(asked.size(), 3u) << "no question after Yes to All";
  EXPECT_EQ(asked[0], "Confirm Delete: C:\\home\\me\\projects?\n(Including Any Sub-Directories)\n" + kToTrash);
  EXPECT_EQ(asked[1], "Confirm Delete: C:\\home\\me\\notes.txt?\n" + kToTrash);
  EXPECT_FALSE(fs::exists(Me() / "projects"));
  EXPECT_TRUE(fs::exists(Me() / "notes.txt"));
  EXPECT_FALSE(fs::exists(Me() / "todo.txt"));
  EXPECT_FALSE(fs::exists(Me() / "zz.txt"));
}

TEST_F(MainFileCommandsTest, CancelDuringSeveralDeletesStopsBeforeTheNextEntry) {
  auto f = StartAt("notes.txt");
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  ClickEntry(*f, 4, "[projects]", Qt::ControlModifier);
  // Read before the delete, because the selection changes with it. The names are in the order the
  // questions will come, so the test need not assume one.
  const std::string names = f->ScrollPanel21->CurrentIcon()->Names;
  hvtest::ModalScript script;
  script.Then(Confirm(vcl::mrYes, nullptr)).Then(Confirm(vcl::mrCancel, nullptr));
  f->Delete1->trigger();
  EXPECT_EQ(script.Asked().size(), 2u);
  // The first entry of the list, asked about first, is gone; the other two stay.
  const std::string first = dos::EntryToName(names.substr(0, names.find(' ')));
  for (const std::string name : {"notes.txt", "todo.txt", "projects"})
    EXPECT_EQ(fs::exists(Me() / name), name != first) << names;
}

TEST_F(MainFileCommandsTest, WithoutDeleteConfirmationNothingIsAsked) {
  const std::string entries[] = {"notes.txt", "[projects]"};
  for (const std::string& entry : entries) {
    SCOPED_TRACE(entry);
    auto f = StartAt(entry);
    // Preference is global, so it is set back to true after each delete and does not carry over to
    // later windows.
    Preference->ConfirmDelete = false;
    hvtest::ModalScript script;
    f->Delete1->trigger();
    EXPECT_TRUE(script.Asked().empty());
    Preference->ConfirmDelete = true;
  }
  EXPECT_FALSE(fs::exists(Me() / "notes.txt"));
  EXPECT_FALSE(fs::exists(Me() / "projects"));

  dir_.WriteFile("root/home/me/a.txt", "a");
  // Two selected files now, since the loop above covers only single selections.
  auto f = StartAt("a.txt");
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  Preference->ConfirmDelete = false;
  hvtest::ModalScript script;
  f->Delete1->trigger();
  Preference->ConfirmDelete = true;
  EXPECT_TRUE(script.Asked().empty());
  EXPECT_FALSE(fs::exists(Me() / "a.txt"));
  EXPECT_FALSE(fs::exists(Me() / "todo.txt"));
}

TEST_F(MainFileCommandsTest, DeleteLeavesTheEntryAloneWhileItsNameIsEdited) {
  auto f = StartAt("notes.txt");
  f->ScrollPanel21->CurrentIcon()->Editing = true;
  hvtest::ModalScript script;
  // The handler is called directly and not through the menu action, so the result does not depend
  // on whether the action is enabled.
  f->Delete1Click();
  f->ScrollPanel21->CurrentIcon()->Editing = false;
  EXPECT_TRUE(script.Asked().empty());
  EXPECT_TRUE(fs::exists(Me() / "notes.txt"));
}

TEST_F(MainFileCommandsTest, AnEntryWithoutANameNeverDeletesItsDirectory) {
  auto f = StartAt("notes.txt");
  hvtest::ModalScript script;
  // Any question would be answered Yes, so a delete that got as far as asking would go ahead and
  // be noticed.
  script.AnswerAllWith(vcl::mrYes);
  f->ScrollPanel21->CurrentIcon()->SetContents("C:\\home\\me\\", "[] ", 1, ikDirectory, "");
  f->Delete1Click();
  EXPECT_TRUE(script.Asked().empty());
  EXPECT_TRUE(fs::exists(Me() / "notes.txt"));
}

// A read-only file that a Delete answered Yes cannot delete is named with
// the drive's reason, after the other entries have been deleted.
TEST_F(MainFileCommandsTest, DeleteSaysWhyAReadOnlyFileStays) {
  // On the host, moving or removing a file depends on the permissions of its directory, not its
  // own, so the refusal expected here comes from the DOS read-only rule.
  fs::permissions(Me() / "notes.txt", fs::perms::owner_write, fs::perm_options::remove);
  {
    auto f = StartAt("notes.txt");
    hvtest::ModalScript script;
    script.Then(Confirm(vcl::mrYes, nullptr)).Answer(vcl::mrOk);
    f->Delete1->trigger();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].caption, "Warning");
    EXPECT_EQ(script.Asked()[1].text, "Cannot move C:\\home\\me\\notes.txt to the Trash: File access denied");
    EXPECT_TRUE(fs::exists(Me() / "notes.txt"));
  }
  auto f = StartAt("notes.txt");
  ClickEntry(*f, 4, "todo.txt", Qt::ControlModifier);
  ClickEntry(*f, 4, "[projects]", Qt::ControlModifier);
  hvtest::ModalScript script;
  // Starts at a value no count can have, so a handler that never ran is not mistaken for an empty
  // list.
  int listedWhenTold = -1;
  script.Then(Confirm(vcl::mrAll, nullptr)).Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.text, "Cannot move C:\\home\\me\\notes.txt to the Trash: File access denied");
    listedWhenTold = f->BrowsePanel1->FileList(4)->Count();
    return int(vcl::mrOk);
  });
  f->Delete1->trigger();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(fs::exists(Me() / "notes.txt"));
  EXPECT_FALSE(fs::exists(Me() / "todo.txt")) << "the entries after it are deleted";
  EXPECT_FALSE(fs::exists(Me() / "projects"));
  // Of the three entries selected, two are gone, and notes.txt is the one left in the column.
  EXPECT_EQ(listedWhenTold, 1) << "the list shows what stayed before the box";
}

}  // namespace

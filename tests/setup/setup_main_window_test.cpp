/*
 * Drives the setup window end to end. PressOK types a path and clicks; the form makes the
 * directory, copies the program and the help file and asks Program Manager over DDE for a group,
 * while a script answers the message boxes and records them. The outcome is then read from the
 * host files, the desktop menu entries and the recorded texts. A failure before or during the copy
 * keeps the window open for another try, whereas a failed group brings just a warning. Form and
 * server share one window system, so finished conversations are also checked for leftover atoms
 * and memory blocks.
 */
#include "setup/setup_main_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/dde.h"
#include "platform/win/program_manager.h"
#include "platform/win/system_info.h"
#include "platform/win/window_system.h"
#include "support/desktop_exec.h"
#include "support/modal_script.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kComplete = "Installation of Holmvale is complete.";
const char* const kCannotCreate = "Unable to create directory.  Make sure path name is valid.";
const char* const kCannotCopy = "Unable to copy all files.  Make sure path name is valid.";
const char* const kNoLink = "Cannot establish DDE link to Program Manager.";
const char* const kExecuteFailed = "Program Manager DDE execute failed.";

std::string Bytes(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed) % 251);
  return s;
}

using Strings = std::vector<std::string>;

// C: is a temporary tree; the installer runs from C:\setup-disk, which
// holds a program file (20000 bytes, three copy blocks) and a help file;
// the desktop's menu lives in a private tree; Program Manager's stand-in
// runs on a fresh window system; every box is answered OK and recorded.
class SetupMainTest : public ::testing::Test {
 protected:
  SetupMainTest() : dos_(hvtest::TableWithC(c_.Path())) {
    env_.Set("XDG_DATA_HOME", home_ / "share");
    env_.Set("XDG_CONFIG_HOME", home_ / "config");
    PutInstallerFiles("setup-disk");
    script_.AnswerAllWith(vcl::mrOk);
    programManager_.emplace();
  }
  // The program directory is global and would otherwise still name the removed tree in the next
  // test.
  ~SetupMainTest() override { win::SetProgramDirectory(""); }

  void PutInstallerFiles(const std::string& rel) {
    ::chmod(c_.WriteFile(rel + "/holmvale", program_).c_str(), 0755);
    c_.WriteFile(rel + "/Holmvale.hlp", help_);
    win::SetProgramDirectory(c_ / rel);
  }

  // Types the path (unless nothing is given) and presses OK; then lets the
  // messages still queued (the ends of the conversation) arrive.
  void PressOK(TSetupMain& form, std::optional<std::string> path = std::nullopt) {
    if (path) form.PathEdit->setText(vcl::ToQ(*path));
    form.OKBtn->click();
    win::DispatchPostedMessages();
  }

  std::string Status(const TSetupMain& form) const { return vcl::FromQ(form.StatusLabel->text()); }
  // The environment is read at each call, so a changed variable counts; it must yield locations,
  // since the optional is dereferenced.
  win::DesktopMenu Menu() const { return win::DesktopMenu(*win::MenuLocationsFromEnvironment()); }
  // Gives the command as separate words with the quoting undone. A missing or unparsable key gives
  // a marker word instead, so that a comparison fails with a readable message.
  std::vector<std::string> ExecOf(const std::string& itemFile) const {
    const auto exec = hvtest::DesktopKey(hvtest::ReadFile(itemFile), "Exec");
    return exec ? hvtest::ParseDesktopExec(*exec).value_or(Strings{"<unreadable>"}) : Strings{"<none>"};
  }
  bool MenuWritten() const { return !hvtest::SortedNames(home_ / "share/applications").empty() || !hvtest::SortedNames(home_ / "config/menus").empty(); }

  // The installed files are exactly the installer's, the program still a program.
  void ExpectInstalledIn(const std::string& hostDir) const {
    EXPECT_EQ(hvtest::ReadFile(hostDir + "/holmvale"), program_) << hostDir;
    EXPECT_EQ(hvtest::ReadFile(hostDir + "/Holmvale.hlp"), help_) << hostDir;
    struct stat st;
    ASSERT_EQ(::stat((hostDir + "/holmvale").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
  }

  // The group's two items start the installed files; every entry passes
  // the validator; the conversation has ended on both sides and left no
  // atom and no memory block behind.
  void ExpectGroupFor(const std::string& hostDir) const {
    const win::DesktopMenu menu = Menu();
    const std::string program = menu.ItemFile("Holmvale", "holmvale"), help = menu.ItemFile("Holmvale", "Holmvale.hlp");
    EXPECT_EQ(ExecOf(program), Strings{hostDir + "/holmvale"});
    EXPECT_EQ(ExecOf(help), (Strings{"xdg-open", hostDir + "/Holmvale.hlp"}));
    EXPECT_TRUE(fs::exists(menu.MenuFile("Holmvale")));
    if (hvtest::HaveProgram("desktop-file-validate")) {
      for (const std::string& f : {program, help, menu.DirectoryFile("Holmvale")}) {
        const auto r = hvtest::RunProgram({"desktop-file-validate", f});
        EXPECT_EQ(r.exitCode, 0) << f << ": " << r.output;
      }
    }
    ExpectConversationOver();
  }
  void ExpectConversationOver() const {
    // Tests that talk to a FakeServer have removed the manager, so only the shared counts remain
    // to check.
    if (programManager_) {
      EXPECT_EQ(programManager_->OpenConversations(), 0u);
    }
    // Atoms and blocks belong to the window system, so a count above 0 means that one side did not
    // release its own.
    EXPECT_EQ(win::CurrentWindowSystem().atoms.Count(), 0u);
    EXPECT_EQ(win::CurrentWindowSystem().heap.Count(), 0u);
  }

  // 9000 bytes make two blocks, 8192 + 808, so the help file too spans a block boundary.
  const std::string program_ = Bytes(20000, 7), help_ = Bytes(9000, 3);
  hvtest::TempDir c_, home_;
  hvtest::ScopedEnv env_;
  dos::ScopedDosSystem dos_;
  win::ScopedWindowSystem windows_;
  // Declared after windows_, so it is destroyed while the window system still exists; optional, so
  // that a test can put a fake server in its place.
  std::optional<win::ProgramManager> programManager_;
  hvtest::ModalScript script_;
};

TEST_F(SetupMainTest, OpensWithTheDefaultPathAndTheGroupChecked) {
  TSetupMain form;
  EXPECT_EQ(vcl::FromQ(form.windowTitle()), "Holmvale Setup");
  EXPECT_EQ(form.size(), QSize(427, 325));
  EXPECT_EQ(vcl::FromQ(form.PathEdit->text()), "C:\\holmvale");
  EXPECT_TRUE(form.GroupCheck->isChecked());
  EXPECT_EQ(Status(form), "");
}

TEST_F(SetupMainTest, FreshInstallCreatesTheDirectoryCopiesTheFilesAndMakesTheGroup) {
  TSetupMain form;
  form.show();
  PressOK(form);
  EXPECT_EQ(script_.Texts(), Strings{kComplete});
  ASSERT_FALSE(script_.Asked().empty());
  EXPECT_EQ(script_.Asked()[0].type, vcl::mtInformation);
  EXPECT_FALSE(form.isVisible()) << "the window closes when done";
  EXPECT_EQ(hvtest::SortedNames(c_ / "holmvale"), (Strings{"Holmvale.hlp", "holmvale"}));
  ExpectInstalledIn(c_ / "holmvale");
  ExpectGroupFor(c_ / "holmvale");
}

struct PathCase {
  const char* typed;
  const char* field;    // PathEdit afterwards
  const char* hostDir;  // where the files land, under C:
  bool exists;          // the directory is there already, with older files
};

class SetupPathTest : public SetupMainTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SetupPathTest, InstallsIntoTheDirectoryNamed) {
  const PathCase& row = GetParam();
  if (row.exists) {
    c_.WriteFile(std::string(row.hostDir) + "/holmvale", "older");
    c_.WriteFile(std::string(row.hostDir) + "/Holmvale.hlp", "older");
  }
  TSetupMain form;
  form.show();
  PressOK(form, row.typed);
  EXPECT_EQ(script_.Texts(), Strings{kComplete});
  // A trailing backslash is dropped from the field, even for the root, where only the drive and
  // its colon remain.
  EXPECT_EQ(vcl::FromQ(form.PathEdit->text()), row.field);
  // An empty hostDir stands for the root of C:, which is the temporary tree itself.
  const std::string hostDir = *row.hostDir ? c_ / row.hostDir : c_.Path();
  ExpectInstalledIn(hostDir);
  ExpectGroupFor(hostDir);
}

INSTANTIATE_TEST_SUITE_P(Paths, SetupPathTest,
                         ::testing::Values(PathCase{"C:\\apps", "C:\\apps", "apps", false},
                                           PathCase{"C:\\apps", "C:\\apps", "apps", true},
                                           PathCase{"C:\\apps\\", "C:\\apps", "apps", false},
                                           PathCase{"C:", "C:", "", false},
                                           PathCase{"C:\\", "C:", "", false}));

TEST_F(SetupMainTest, StartedFromTheInstallDirectoryCopiesNothingButMakesTheGroup) {
  // Puts the sources into the target itself and moves the program directory there.
  PutInstallerFiles("holmvale");
  fs::create_directory_symlink(c_ / "holmvale", c_ / "same");
  struct stat before;
  ASSERT_EQ(::stat((c_ / "holmvale/holmvale").c_str(), &before), 0);
  for (const char* typed : {"C:\\holmvale", "C:\\same"}) {
    TSetupMain form;
    form.show();
    PressOK(form, typed);
    struct stat after;
    ASSERT_EQ(::stat((c_ / "holmvale/holmvale").c_str(), &after), 0);
    // A copy brought in as a new file would have another inode number even with equal bytes, which
    // comparing contents cannot show.
    EXPECT_EQ(after.st_ino, before.st_ino) << typed << ": the file was not copied onto itself";
    ExpectInstalledIn(c_ / "holmvale");
  }
  EXPECT_EQ(script_.Texts(), (Strings{kComplete, kComplete}));
  // The entries hold the path as typed, by way of the link, not the directory it leads to; the
  // second run has replaced the first run's items.
  ExpectGroupFor(c_ / "same");
}

// Installed into a prefix (the program in usr/bin, the help file and the
// icon under usr/share), the installer copies both files all the same, and
// the program's menu item shows the installed icon.
TEST_F(SetupMainTest, FromAnInstalledPrefixTheHelpFileComesFromTheDataDirectory) {
  ::chmod(c_.WriteFile("usr/bin/holmvale", program_).c_str(), 0755);
  c_.WriteFile("usr/share/holmvale/Holmvale.hlp", help_);
  win::SetProgramDirectory(c_ / "usr/bin");
  const auto itemIcon = [&] {
    return hvtest::DesktopKey(hvtest::ReadFile(Menu().ItemFile("Holmvale", "holmvale")), "Icon").value_or("<none>");
  };
  env_.Set("XDG_DATA_DIRS", c_ / "usr/share");
  // The order matters: the first round runs before the icon is installed and gets the generic
  // name, the second writes the icon file first.
  for (const char* icon : {"application-x-executable", "holmvale"}) {
    if (std::string(icon) == "holmvale") c_.WriteFile("usr/share/icons/hicolor/scalable/apps/holmvale.svg", "<svg/>");
    TSetupMain form;
    form.show();
    PressOK(form, "C:\\apps");
    ExpectInstalledIn(c_ / "apps");
    ExpectGroupFor(c_ / "apps");
    EXPECT_EQ(itemIcon(), icon);
  }
  EXPECT_EQ(script_.Texts(), (Strings{kComplete, kComplete}));
}

TEST_F(SetupMainTest, ADirectoryThatCannotBeMadeLeavesTheWindowOpenForAnotherTry) {
  c_.WriteFile("plain-file", "");
  TSetupMain form;
  form.show();
  // In turn: a missing parent, since just the last directory is made; a plain file as parent; a
  // drive not in the table; and no path at all.
  for (const char* bad : {"C:\\missing\\sub", "C:\\plain-file\\sub", "Q:\\holmvale", ""}) {
    PressOK(form, bad);
    EXPECT_EQ(script_.Texts().back(), kCannotCreate) << bad;
    EXPECT_EQ(script_.Asked().back().type, vcl::mtWarning);
    EXPECT_EQ(Status(form), "Installation incomplete") << bad;
    EXPECT_TRUE(form.isVisible()) << bad;
  }
  EXPECT_EQ(script_.Texts().size(), 4u);
  EXPECT_FALSE(MenuWritten());

  PressOK(form, "C:\\holmvale");
  EXPECT_EQ(script_.Texts().back(), kComplete);
  ExpectInstalledIn(c_ / "holmvale");
  EXPECT_FALSE(form.isVisible());
}

TEST_F(SetupMainTest, AMissingSourceFileLeavesTheInstallationIncomplete) {
  // The program is copied first, so the failure comes with one file already in place, and that
  // file is not taken back.
  fs::remove(c_ / "setup-disk/Holmvale.hlp");
  TSetupMain form;
  form.show();
  PressOK(form);
  EXPECT_EQ(script_.Texts(), Strings{kCannotCopy});
  EXPECT_EQ(Status(form), "Installation incomplete");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(hvtest::SortedNames(c_ / "holmvale"), Strings{"holmvale"}) << "the program came first; no half help file";
  EXPECT_FALSE(MenuWritten()) << "no group for an incomplete installation";
}

TEST_F(SetupMainTest, WithoutADesktopMenuBothWarningsComeAndTheInstallationStillCompletes) {
  const std::string blocker = home_.WriteFile("plain-file", "");
  // No directory can be made below a plain file, so the desktop menu has nowhere to go.
  env_.Set("XDG_DATA_HOME", blocker + "/share");
  TSetupMain form;
  form.show();
  PressOK(form);
  // Both steps report on their own: the failed link does not suppress the warning about the
  // execute.
  EXPECT_EQ(script_.Texts(), (Strings{kNoLink, kExecuteFailed, kComplete}));
  EXPECT_EQ(script_.Asked()[0].type, vcl::mtWarning);
  EXPECT_EQ(script_.Asked()[1].type, vcl::mtWarning);
  ExpectInstalledIn(c_ / "holmvale");
  EXPECT_FALSE(form.isVisible());
  ExpectConversationOver();
}

// A top-level window that watches the DDE messages and, when asked to,
// answers initiations and executes as a server would.
class FakeServer {
 public:
  // The status is the word sent back for an execute: DDE_FACK accepts it, 0 refuses it.
  explicit FakeServer(bool answers, std::uint16_t executeStatus = win::DDE_FACK) : executeStatus_(executeStatus) {
    // The handler keeps this, so the object has to stay where it is until the destructor has
    // destroyed the window.
    window_ = win::CreateMessageWindow([this, answers](win::HWND self, win::UINT m, win::WPARAM w, win::LPARAM l) {
      received.push_back(m);
      // w names the sender, and a window does not answer itself. The two atoms travel with the
      // answer, and the receiver has to delete them.
      if (m == win::WM_DDE_INITIATE && answers && win::HWND(w) != self)
        win::SendMessage(win::HWND(w), win::WM_DDE_ACK, self,
                         win::MAKELPARAM(win::GlobalAddAtom("PROGMAN"), win::GlobalAddAtom("PROGMAN")));
      if (m == win::WM_DDE_EXECUTE) {
        const win::HGLOBAL block = win::HIWORD(l);
        blockSize = win::GlobalSize(block);
        // The text is copied while the block is locked, before the acknowledgement hands the
        // handle back to the sender, who frees it.
        commands = win::GlobalLock(block);
        win::GlobalUnlock(block);
        win::PostMessage(win::HWND(w), win::WM_DDE_ACK, self, win::MAKELPARAM(executeStatus_, block));
      }
      // Ending a conversation takes a terminate from both sides, so this one is answered.
      if (m == win::WM_DDE_TERMINATE) win::PostMessage(win::HWND(w), win::WM_DDE_TERMINATE, self, 0);
      return 0;
    });
  }
  ~FakeServer() { win::DestroyWindow(window_); }

  std::vector<win::UINT> received;
  std::string commands;
  std::size_t blockSize = 0;

 private:
  win::HWND window_ = 0;
  std::uint16_t executeStatus_;
};

TEST_F(SetupMainTest, TalksToTheFirstProgramManagerOnlyWithTheExactCommandBlock) {
  // With the real manager gone, the two fakes are the only servers left to answer.
  programManager_.reset();
  FakeServer first(true), second(true);
  c_.MakeDir("my apps");
  TSetupMain form;
  form.show();
  const std::string P = "C:\\my apps\\holmvale";
  PressOK(form, P);
  EXPECT_EQ(script_.Texts(), Strings{kComplete});
  EXPECT_EQ(first.received, (std::vector<win::UINT>{win::WM_DDE_INITIATE, win::WM_DDE_EXECUTE, win::WM_DDE_TERMINATE}));
  EXPECT_EQ(second.received, (std::vector<win::UINT>{win::WM_DDE_INITIATE, win::WM_DDE_TERMINATE}))
      << "a later answer is let go at once";
  EXPECT_EQ(first.commands, "[CreateGroup(Holmvale)][AddItem(" + P + "\\holmvale)][AddItem(" + P + "\\Holmvale.hlp)]");
  const std::size_t program = (P + "\\holmvale").size(), help = (P + "\\Holmvale.hlp").size();
  // The sum is the text and its closing zero: CreateGroup takes 13 + 8 + 2 characters, and each
  // AddItem 11 more than its path. Here that is 23 + 39 + 43 = 105, and the zero makes 106.
  EXPECT_EQ(first.blockSize, std::string("Holmvale").size() + 16 + (program + 11) + (help + 11));
  ExpectConversationOver();
}

TEST_F(SetupMainTest, ARefusedExecuteIsReportedAndTheInstallationStillCompletes) {
  programManager_.reset();
  // It answers the initiation but gives 0 to the execute: the link exists, so only the execute
  // warning appears.
  FakeServer refusing(true, 0);
  TSetupMain form;
  form.show();
  PressOK(form);
  EXPECT_EQ(script_.Texts(), (Strings{kExecuteFailed, kComplete}));
  ExpectConversationOver();
}

TEST_F(SetupMainTest, WithTheGroupUncheckedNoDdeMessageIsSent) {
  // It answers nothing but would record an initiation sent to all top-level windows.
  FakeServer watcher(false);
  TSetupMain form;
  form.show();
  form.GroupCheck->setChecked(false);
  PressOK(form);
  EXPECT_EQ(script_.Texts(), Strings{kComplete});
  EXPECT_TRUE(watcher.received.empty());
  EXPECT_FALSE(MenuWritten());
  ExpectInstalledIn(c_ / "holmvale");
}

TEST_F(SetupMainTest, InstallsUnderAPathWithSpacesAndShellCharacters) {
  // Legal in a host file name, but quotes, dollar, backquote and separators mean something to a
  // shell or in an Exec line.
  const std::string name = "$(touch pwned) 'q' \"d\" ;&|`id` (x) [y], z";
  c_.MakeDir("my apps");
  TSetupMain form;
  form.show();
  PressOK(form, "C:\\my apps\\" + name);
  EXPECT_EQ(script_.Texts(), Strings{kComplete});
  ExpectInstalledIn(c_ / ("my apps/" + name));
  // Parsing must give the whole path back as one word, so the quoting in the entry has to cover
  // all these characters.
  ExpectGroupFor(c_ / ("my apps/" + name));
  EXPECT_FALSE(fs::exists(c_ / "pwned"));
}

// No desktop can start a program whose path holds "=" or "%" from a menu
// entry: such a path is refused before anything is copied, unless no
// program group is wanted.
TEST_F(SetupMainTest, APathNoMenuEntryCanStartIsRefusedBeforeCopying) {
  for (const std::string name : {"a=b", "100%", "%41"}) {
    // The script records across rounds, so the new box is found by counting from here.
    const std::size_t asked = script_.Texts().size();
    TSetupMain form;
    form.show();
    PressOK(form, "C:\\" + name);
    const Strings texts = script_.Texts();
    ASSERT_EQ(texts.size(), asked + 1) << name;
    EXPECT_NE(texts.back().find("cannot hold a program for the desktop's menus"), std::string::npos) << texts.back();
    EXPECT_EQ(Status(form), "Installation incomplete");
    EXPECT_FALSE(fs::exists(c_ / name)) << "nothing is made or copied";
    EXPECT_FALSE(MenuWritten());
    // The field still holds the refused path; with no group wanted the same path is accepted.
    form.GroupCheck->setChecked(false);
    PressOK(form);
    EXPECT_EQ(script_.Texts().back(), kComplete) << name;
    ExpectInstalledIn(c_ / name);
  }
}

TEST_F(SetupMainTest, CancelAndOKDuringTheCopyWaitUntilTheInstallationHasEnded) {
  TSetupMain form;
  form.show();
  // Delivered by the first processing of messages between copy blocks.
  QMetaObject::invokeMethod(form.OKBtn, "click", Qt::QueuedConnection);
  // Queued behind the OK click, so both wait until messages are next processed.
  QMetaObject::invokeMethod(form.CancelBtn, "click", Qt::QueuedConnection);
  bool visibleAtTheEnd = false;
  // Runs when the completion box appears. The window being visible then shows that the queued
  // Cancel did not close it in mid-copy.
  script_.Then([&](const vcl::ModalRequest&) {
    visibleAtTheEnd = form.isVisible();
    return int(vcl::mrOk);
  });
  PressOK(form);
  EXPECT_EQ(script_.Texts(), Strings{kComplete}) << "one installation, not two";
  EXPECT_TRUE(visibleAtTheEnd);
  EXPECT_FALSE(form.isVisible());
  ExpectInstalledIn(c_ / "holmvale");
}

TEST_F(SetupMainTest, CancelClosesTheWindowAndInstallsNothing) {
  TSetupMain form;
  form.show();
  form.CancelBtn->click();
  EXPECT_FALSE(form.isVisible());
  // Cancel asks no question, and no directory has been made before OK is pressed.
  EXPECT_TRUE(script_.Asked().empty());
  EXPECT_FALSE(fs::exists(c_ / "holmvale"));
}

}  // namespace

/*
 * Plays the client in DDE conversations with a program manager and checks the desktop menu files
 * that result. A test broadcasts an initiate to get a server window, posts blocks of bracketed
 * commands to it and reads the status word of the acknowledgement. Answers land in received_,
 * which the helpers clear before they send, so one answer must be used before the next message
 * goes out. The files are then read back from a private tree that the XDG variables point to.
 */
#include "platform/win/program_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "platform/win/dde.h"
#include "platform/win/dde_commands.h"
#include "platform/win/window_system.h"
#include "support/desktop_exec.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace win;

// One message as the client window got it. The parameters are kept raw, so atoms or a block packed
// into lParam still have to be freed by whoever reads the record.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// C: on a temporary tree with a program and its help file in C:\apps, a
// private menu tree, a fresh window system with the stand-in running, and
// a client window that records what it receives.
class ProgramManagerTest : public ::testing::Test {
 protected:
  ProgramManagerTest() : dos_(hvtest::TableWithC(c_.Path())) {
    // These are set after pm_ is built, and one test changes them again before it initiates, so
    // the menu's place must be looked up when a client asks and not when the manager is
    // constructed.
    env_.Set("XDG_DATA_HOME", home_ / "share");
    env_.Set("XDG_CONFIG_HOME", home_ / "config");
    // Only the test's own applications count, not the machine's.
    env_.Set("XDG_DATA_DIRS", home_ / "system-share");
    env_.Set("XDG_CONFIG_DIRS", home_ / "system-config");
    MakeProgram("apps/holmvale");
    c_.WriteFile("apps/Holmvale.hlp", "help");
    client_ = CreateMessageWindow([this](HWND, UINT m, WPARAM w, LPARAM l) {
      received_.push_back({m, w, l});
      return 0;
    });
  }
  // The window's procedure holds this and writes to received_, so the window has to go before the
  // members do.
  ~ProgramManagerTest() override { DestroyWindow(client_); }

  std::string MakeProgram(const std::string& rel) {
    const std::string p = c_.WriteFile(rel, "#!/bin/sh\n");
    ::chmod(p.c_str(), 0755);
    return p;
  }

  // Broadcasts an initiate; the answering window, or 0. The answer's atoms
  // are deleted as a client does.
  HWND Initiate(const char* service = "PROGMAN", const char* topic = "PROGMAN") {
    // A null name becomes atom 0, which in DDE stands for any service or any topic.
    const ATOM s = service ? GlobalAddAtom(service) : 0, t = topic ? GlobalAddAtom(topic) : 0;
    received_.clear();
    // The broadcast is sent, not posted, so the answers are already in received_ when the call
    // returns and the client's own atoms can be deleted at once.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client_, MAKELPARAM(s, t));
    if (s) GlobalDeleteAtom(s);
    if (t) GlobalDeleteAtom(t);
    HWND server = 0;
    // If several windows answered, the last would be returned, but the atoms of each
    // acknowledgement are deleted. The tests that expect an atom count of 0 depend on that.
    for (const Received& r : received_) {
      if (r.message != WM_DDE_ACK) continue;
      server = HWND(r.wParam);
      EXPECT_TRUE(dos::EqualIgnoringAsciiCase(GlobalGetAtomName(LOWORD(r.lParam)).value_or(""), "PROGMAN"));
      GlobalDeleteAtom(LOWORD(r.lParam));
      GlobalDeleteAtom(HIWORD(r.lParam));
    }
    return server;
  }

  // Posts an execute block (the text and its zero, unless told the block's
  // size) and returns the acknowledgement's status word; frees the block.
  std::uint16_t Execute(HWND server, const std::string& text, std::size_t size = 0) {
    // A size equal to the text's length leaves no room for the ending zero, which is how the
    // noZero row makes an unterminated command.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size ? size : text.size() + 1);
    std::memcpy(GlobalLock(block), text.data(), std::min(text.size(), GlobalSize(block)));
    GlobalUnlock(block);
    received_.clear();
    EXPECT_TRUE(PostMessage(server, WM_DDE_EXECUTE, client_, MAKELPARAM(0, block)));
    // Posted messages wait until this call. It has to bring the block to the server and the
    // acknowledgement back, or received_ stays empty.
    DispatchPostedMessages();
    EXPECT_EQ(received_.size(), 1u);
    // 0xFFFF is neither 0, a refusal, nor DDE_FACK, so a missing or wrong answer cannot pass for
    // an expected one.
    if (received_.size() != 1 || received_[0].message != WM_DDE_ACK) return 0xFFFF;
    EXPECT_EQ(HIWORD(received_[0].lParam), block) << "the acknowledgement hands the block back";
    // The acknowledgement gives the block back to the client, which frees it here for refused
    // commands as well as for those carried out.
    GlobalFree(HIWORD(received_[0].lParam));
    return LOWORD(received_[0].lParam);
  }

  // Ends the conversation from the client's side; the server must answer with one terminate that
  // carries its own window. The server handle is not to be used afterwards.
  void Terminate(HWND server) {
    received_.clear();
    PostMessage(server, WM_DDE_TERMINATE, client_, 0);
    DispatchPostedMessages();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].message, WM_DDE_TERMINATE);
    EXPECT_EQ(received_[0].wParam, server);
  }

  // Built anew on each call, so it follows the variables as they are now. The locations are
  // dereferenced unchecked, so call it only while the environment gives usable ones.
  DesktopMenu Menu() const { return DesktopMenu(*MenuLocationsFromEnvironment()); }
  std::vector<std::string> Files(const std::string& rel) const { return hvtest::SortedNames(home_ / rel); }
  // The two markers keep a missing Exec key apart from one that does not parse, so a failed
  // comparison shows which it was.
  std::vector<std::string> ExecOf(const std::string& itemFile) const {
    const auto exec = hvtest::DesktopKey(hvtest::ReadFile(itemFile), "Exec");
    return exec ? hvtest::ParseDesktopExec(*exec).value_or(std::vector<std::string>{"<unreadable>"})
                : std::vector<std::string>{"<none>"};
  }

  static constexpr const char* kInstall =
      "[CreateGroup(Holmvale)][AddItem(C:\\apps\\holmvale)][AddItem(C:\\apps\\Holmvale.hlp)]";

  // The order of these members matters. dos_ is built from the path of c_, and destruction runs
  // backwards, so pm_ goes while the window system, the DOS tables, the environment and both trees
  // still exist.
  hvtest::TempDir c_, home_;
  hvtest::ScopedEnv env_;
  dos::ScopedDosSystem dos_;
  ScopedWindowSystem windows_;
  ProgramManager pm_;
  HWND client_ = 0;
  std::vector<Received> received_;
};

TEST_F(ProgramManagerTest, TheHelpItemOpensInTheDesktopsWebBrowser) {
  // GIO reads the XDG directories once per process, so this case runs in a
  // process of its own, with this test's directories from the start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child runs the test program again and enters this test from its
  // start, fixture included. The browser files below are therefore written a second time, in
  // directories of the child's own, before its conversation begins.
  const std::string browser = MakeProgram("bin/browser");
  hvtest::TempDir::WriteTo(home_ / "share/applications/test-browser.desktop",
                           "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser + " --new-window %u\n");
  hvtest::TempDir::WriteTo(home_ / "config/mimeapps.list", "[Default Applications]\ntext/html=test-browser.desktop\n");
  const auto child = [&] {
    const HWND server = Initiate();
    const bool installed = server && Execute(server, kInstall) == DDE_FACK;
    const auto argv = ExecOf(Menu().ItemFile("Holmvale", "Holmvale.hlp"));
    // The %u in the browser's own Exec line must have been replaced by the host path of the help
    // file, with --new-window kept as a separate argument.
    const bool right = argv == std::vector<std::string>{browser, "--new-window", c_ / "apps/Holmvale.hlp"};
    // The parent sees only the child's exit code and its stderr, so the outcome is printed as
    // text. The code is 0 either way; RESULT=browser is what decides.
    std::fprintf(stderr, "RESULT=%s\n", installed && right ? "browser" : "other");
    std::exit(0);
  };
  EXPECT_EXIT(child(),
      ::testing::ExitedWithCode(0), "RESULT=browser");
}

TEST_F(ProgramManagerTest, MakesTheGroupAndItsItemsAsDesktopMenuEntries) {
  const HWND server = Initiate();
  ASSERT_NE(server, 0);
  EXPECT_NE(server, pm_.Window()) << "each conversation has a window of its own";
  EXPECT_EQ(Execute(server, kInstall), DDE_FACK);

  const DesktopMenu menu = Menu();
  const std::string program = menu.ItemFile("Holmvale", "holmvale"), help = menu.ItemFile("Holmvale", "Holmvale.hlp");
  EXPECT_EQ(ExecOf(program), std::vector<std::string>{c_ / "apps/holmvale"});
  // This test sets up no default browser, so the help item goes through xdg-open.
  EXPECT_EQ(ExecOf(help), (std::vector<std::string>{"xdg-open", c_ / "apps/Holmvale.hlp"}));
  const std::string programText = hvtest::ReadFile(program), helpText = hvtest::ReadFile(help);
  EXPECT_EQ(hvtest::DesktopKey(programText, "Name"), "Holmvale");
  EXPECT_EQ(hvtest::DesktopKey(programText, "Path"), c_ / "apps");
  EXPECT_EQ(hvtest::DesktopKey(helpText, "Name"), "Holmvale Help");
  EXPECT_EQ(hvtest::DesktopKey(helpText, "Icon"), "help-browser");
  EXPECT_EQ(hvtest::DesktopKey(hvtest::ReadFile(menu.DirectoryFile("Holmvale")), "Name"), "Holmvale");
  const std::string menuText = hvtest::ReadFile(menu.MenuFile("Holmvale"));
  EXPECT_NE(menuText.find("<Name>Applications</Name>"), std::string::npos);
  // The menu refers to an item by its file name alone, without the directory.
  EXPECT_NE(menuText.find("<Filename>" + fs::path(program).filename().string() + "</Filename>"), std::string::npos);
  EXPECT_NE(menuText.find("<Filename>" + fs::path(help).filename().string() + "</Filename>"), std::string::npos);

  if (hvtest::HaveProgram("desktop-file-validate")) {
    for (const std::string& f : {program, help, menu.DirectoryFile("Holmvale")}) {
      const auto r = hvtest::RunProgram({"desktop-file-validate", f});
      EXPECT_EQ(r.exitCode, 0) << f << ": " << r.output;
    }
  }
  if (hvtest::HaveProgram("xmllint")) {
    const auto r = hvtest::RunProgram({"xmllint", "--noout", menu.MenuFile("Holmvale")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }

  Terminate(server);
  EXPECT_EQ(pm_.OpenConversations(), 0u);
  EXPECT_FALSE(IsWindow(server));
  // Zero atoms and zero blocks show that neither side leaked, which holds only because Initiate
  // and Execute release what the acknowledgements hand back.
  EXPECT_EQ(windows_->atoms.Count(), 0u);
  EXPECT_EQ(windows_->heap.Count(), 0u);
}

TEST_F(ProgramManagerTest, AnswersOnlyProgramManagersServiceAndTopic) {
  const struct {
    const char* service;
    const char* topic;
    bool answers;
  } table[] = {
      {"PROGMAN", "PROGMAN", true}, {"progman", "Progman", true}, {nullptr, nullptr, true},
      {"PROGMAN", nullptr, true},   {"WINWORD", "PROGMAN", false}, {"PROGMAN", "System", false},
  };
  for (const auto& row : table) {
    const HWND server = Initiate(row.service, row.topic);
    EXPECT_EQ(server != 0, row.answers) << (row.service ? row.service : "0") << "/" << (row.topic ? row.topic : "0");
    // Each answered row is closed before the next, so its window and atoms do not carry over into
    // the count after the loop.
    if (server) Terminate(server);
  }
  EXPECT_EQ(windows_->atoms.Count(), 0u);
}

TEST_F(ProgramManagerTest, DoesNotAnswerWithoutAMenuItCanWrite) {
  // A plain file where a directory is needed makes creation below it fail even for root, which
  // permission bits would not. The data and the config directory are blocked in turn, since either
  // one alone must be enough to keep the manager silent.
  const std::string blocker = home_.WriteFile("plain-file", "");
  env_.Set("XDG_DATA_HOME", blocker + "/share");
  EXPECT_EQ(Initiate(), 0);
  env_.Set("XDG_DATA_HOME", home_ / "share");
  env_.Set("XDG_CONFIG_HOME", blocker + "/config");
  EXPECT_EQ(Initiate(), 0);
  EXPECT_EQ(pm_.OpenConversations(), 0u);
}

TEST_F(ProgramManagerTest, RefusesCommandsItDoesNotKnowWithoutCarryingOutAny) {
  const std::string noZero = "[CreateGroup(Holmvale)]";
  // The second row puts a good CreateGroup before an unknown command. No file may appear, so the
  // whole text has to be checked before its first command runs. Other rows fail on an argument too
  // many, a missing bracket, a trailing blank or a missing zero.
  const struct {
    std::string text;
    std::size_t blockSize;  // 0: the text and its zero
  } table[] = {
      {"[ShowGroup(Holmvale,1)]", 0},
      {"[CreateGroup(Holmvale)][DeleteGroup(Holmvale)]", 0},
      {"[CreateGroup(Holmvale,C:\\progman.grp)]", 0},
      {"[CreateGroup(Holmvale)][AddItem(a,b,c)]", 0},
      {"[CreateGroup(Holmvale)", 0},
      {"[CreateGroup(Holmvale)] ", 0},
      {noZero, noZero.size()},
      {"[AddItem(C:\\apps\\holmvale)]", 0},  // no group to add it to
  };
  const HWND server = Initiate();
  ASSERT_NE(server, 0);
  // All rows share one conversation, so a refusal must not end it. It must not leave a current
  // group behind either, or the AddItem in the last row would have one to go to.
  for (const auto& row : table) {
    EXPECT_EQ(Execute(server, row.text, row.blockSize), 0) << row.text;
    EXPECT_TRUE(Files("share/applications").empty()) << row.text;
    EXPECT_TRUE(Files("config/menus/applications-merged").empty()) << row.text;
  }
  received_.clear();
  const ATOM item = GlobalAddAtom("Groups");
  PostMessage(server, WM_DDE_REQUEST, client_, MAKELPARAM(1, item));
  DispatchPostedMessages();
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].message, WM_DDE_ACK);
  EXPECT_EQ(received_[0].lParam, MAKELPARAM(0, item)) << "refused, the item atom handed back";
  GlobalDeleteAtom(item);
}

TEST_F(ProgramManagerTest, RefusesItemsItCannotMakeAfterTheCommandsBefore) {
  // Unlike the commands of the test before, these are well formed and fail only when carried out,
  // so the CreateGroup ahead of each AddItem has already taken effect. The four rows name the same
  // group, hence one menu file at the end.
  const HWND server = Initiate();
  ASSERT_NE(server, 0);
  MakeProgram("a=b/holmvale");
  c_.MakeDir("apps/folder");
  for (const char* text : {
           "[CreateGroup(Holmvale)][AddItem(C:\\apps\\missing)]",
           "[CreateGroup(Holmvale)][AddItem(C:\\apps\\folder)]",
           "[CreateGroup(Holmvale)][AddItem(Q:\\holmvale)]",
           "[CreateGroup(Holmvale)][AddItem(C:\\a=b\\holmvale)]",  // a desktop entry cannot run it
       })
    EXPECT_EQ(Execute(server, text), 0) << text;
  EXPECT_EQ(Files("share/applications"), std::vector<std::string>{}) << "no item made";
  EXPECT_EQ(Files("config/menus/applications-merged").size(), 1u) << "the group was made before";
}

TEST_F(ProgramManagerTest, MakingTheGroupAgainUpdatesItInsteadOfAddingToIt) {
  MakeProgram("other/holmvale");
  c_.WriteFile("other/Holmvale.hlp", "help");
  const HWND server = Initiate();
  ASSERT_NE(server, 0);
  EXPECT_EQ(Execute(server, kInstall), DDE_FACK);
  const auto first = Files("share/applications");
  EXPECT_EQ(first.size(), 2u);
  // The group name differs in case and the programs lie in another directory, yet the same two
  // item files must be reused. Their names therefore cannot depend on the host path; only their
  // contents change, as the Exec check below shows.
  EXPECT_EQ(Execute(server, "[CreateGroup(holmvale)][AddItem(C:\\other\\holmvale)][AddItem(C:\\other\\Holmvale.hlp)]"),
            DDE_FACK);
  EXPECT_EQ(Files("share/applications"), first);
  EXPECT_EQ(Files("share/desktop-directories").size(), 1u);
  EXPECT_EQ(Files("config/menus/applications-merged").size(), 1u);
  EXPECT_EQ(ExecOf(Menu().ItemFile("Holmvale", "holmvale")), std::vector<std::string>{c_ / "other/holmvale"});
  const std::string menuText = hvtest::ReadFile(Menu().MenuFile("Holmvale"));
  // Counts the items listed in the menu: entries added instead of replaced would give 4 here.
  std::size_t entries = 0;
  for (std::size_t at = menuText.find("<Filename>"); at != std::string::npos; at = menuText.find("<Filename>", at + 1))
    ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST_F(ProgramManagerTest, PathsWithSpacesAndShellCharactersGiveWorkingEntries) {
  const std::string dir = "my apps/$(touch pwned) 'q' \"d\" ;&|`id` 100% (x) [y], z";
  MakeProgram(dir + "/holmvale");
  c_.WriteFile(dir + "/Holmvale.hlp", "help");
  // The same directory as dir in DOS form; only the separators differ, so the two strings must be
  // changed together.
  const std::string dosDir = "C:\\my apps\\$(touch pwned) 'q' \"d\" ;&|`id` 100% (x) [y], z";
  const HWND server = Initiate();
  ASSERT_NE(server, 0);
  // The path holds commas, parentheses, brackets and double quotes, which are also the marks of
  // the command syntax. Unquoted, its comma would split the argument in two.
  ASSERT_EQ(Execute(server, "[CreateGroup(Holmvale)][AddItem(" + QuoteDdeArgument(dosDir + "\\holmvale") + ")][AddItem(" +
                                QuoteDdeArgument(dosDir + "\\Holmvale.hlp") + ")]"),
            DDE_FACK);
  const std::string hostDir = c_ / dir;
  const DesktopMenu menu = Menu();
  EXPECT_EQ(ExecOf(menu.ItemFile("Holmvale", "holmvale")), std::vector<std::string>{hostDir + "/holmvale"});
  EXPECT_EQ(ExecOf(menu.ItemFile("Holmvale", "Holmvale.hlp")),
            (std::vector<std::string>{"xdg-open", hostDir + "/Holmvale.hlp"}));
  if (hvtest::HaveProgram("desktop-file-validate")) {
    for (const char* key : {"holmvale", "Holmvale.hlp"}) {
      const auto r = hvtest::RunProgram({"desktop-file-validate", menu.ItemFile("Holmvale", key)});
      EXPECT_EQ(r.exitCode, 0) << r.output;
    }
  }
}

}  // namespace

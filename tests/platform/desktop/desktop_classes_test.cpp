// The class store seeded from a desktop of the test's own (applications,
// mimeapps.list files, MIME globs under a private XDG tree) and the shell
// opening and printing documents through it. GIO reads the XDG
// directories once per process, so this binary sets them up before its
// first test and keeps them.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "platform/dos/dos_system.h"
#include "platform/win/desktop_apps.h"
#include "platform/win_gui/desktop_classes.h"
#include "platform/win_gui/shell.h"
#include "platform/win/registry.h"
#include "support/modal_script.h"
#include "support/private_home.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

std::string Home() { return std::getenv("HOME"); }
std::string Program(const char* name) { return hvtest::HomeProgram(name); }

void WriteApp(const std::string& dir, const std::string& id, const std::string& keys) {
  hvtest::TempDir::WriteTo(dir + "/applications/" + id, "[Desktop Entry]\nType=Application\n" + keys);
}

class DesktopClassesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string user = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
    const std::string system = Home() + "/xdg-share";
    ::setenv("XDG_DATA_DIRS", (system + ":/usr/share").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    // .log: no default anywhere; the viewer only lists the type.
    WriteApp(system, "hv-logviewer.desktop", "Name=Log Viewer\nExec=" + Program("logviewer") + " %f\nMimeType=text/x-log;\n");
    // .csv: the first application for it is taken away in mimeapps.list.
    WriteApp(user, "hv-removed.desktop", "Name=Removed\nExec=" + Program("removed") + " %f\nMimeType=text/csv;\n");
    WriteApp(system, "hv-sheet.desktop", "Name=Sheet\nExec=" + Program("sheet") + " %f\nMimeType=text/csv;\n");
    // .png: the default, with an icon and a print action.
    QImage(16, 16, QImage::Format_ARGB32).save(QString::fromStdString(Home() + "/viewer.png"));
    WriteApp(system, "hv-viewer.desktop",
             "Name=Picture Viewer\nExec=" + Program("viewer") + " --open %U\nIcon=" + Home() +
                 "/viewer.png\nMimeType=image/png;\nActions=Print;\n\n[Desktop Action Print]\nName=Print\nExec=" +
                 Program("viewer") + " --print %f\n");
    // .md: the desktop's own list wins over the common one.
    WriteApp(system, "hv-generic.desktop", "Name=Generic\nExec=" + Program("generic") + " %f\nMimeType=text/markdown;\n");
    WriteApp(system, "hv-xfce.desktop", "Name=Xfce Notes\nExec=" + Program("xfcenotes") + " %f\nMimeType=text/markdown;\n");
    // Never classes: one for another desktop, one whose TryExec is missing.
    WriteApp(system, "hv-kdeonly.desktop", "Name=Kde Only\nExec=" + Program("kdeonly") + " %f\nOnlyShowIn=KDE;\nMimeType=image/png;\n");
    WriteApp(system, "hv-tryexec.desktop",
             "Name=Gone\nExec=" + Program("gone") + " %f\nTryExec=/nonexistent/gone\nMimeType=image/png;\n");
    hvtest::TempDir::WriteTo(config + "/mimeapps.list",
                             "[Default Applications]\nimage/png=hv-viewer.desktop\ntext/markdown=hv-generic.desktop\n"
                             "[Removed Associations]\ntext/csv=hv-removed.desktop;\n");
    hvtest::TempDir::WriteTo(config + "/xfce-mimeapps.list", "[Default Applications]\ntext/markdown=hv-xfce.desktop\n");
    // GIO finds the types an application lists through each directory's
    // mimeinfo.cache, as the desktop's packages keep it.
    for (const std::string& dir : {user, system})
      indexed_ = indexed_ && hvtest::RunProgram({"update-desktop-database", dir + "/applications"}).exitCode == 0;
  }
  void SetUp() override {
    HV_REQUIRE(indexed_, "update-desktop-database (desktop-file-utils) builds the type index");
  }
  static inline bool indexed_ = true;

  DesktopClassesTest()
      : sys_(hvtest::TableWithC(c_.Path())),
        store_(c_ / "classes.reg", {win::DesktopFingerprint, win::DesktopClassKeys}) {
    for (const char* name : {"notes.log", "data.csv", "picture.png", "readme.md", "plain.txt"})
      c_.WriteFile(std::string("docs/") + name, "x\n");
  }
  static std::string Value(const std::string& path) {
    std::string v;
    return win::RegQueryValue(win::HKEY_CLASSES_ROOT, path, v) == win::ERROR_SUCCESS ? v : "<none>";
  }
  std::vector<std::string> Opened(const std::string& name, const std::string& verb = "open") {
    hvtest::ModalScript script;
    script.AnswerAllWith(win::SE_STARTED);
    const int result = win::ShellExecute(verb, name, "", "C:\\docs", win::SW_SHOW);
    if (result <= 32 || script.Asked().empty()) return {"<result " + std::to_string(result) + ">"};
    return script.Asked().back().argv;
  }

  hvtest::TempDir c_;
  dos::ScopedDosSystem sys_;
  win::ScopedClassStore store_;
};

TEST_F(DesktopClassesTest, TheDesktopSeedsClassesAndExtensionsByItsOwnRules) {
  EXPECT_EQ(Value("hv-viewer"), "Picture Viewer");
  EXPECT_EQ(Value("hv-viewer\\shell\\open\\command"), Program("viewer") + " --open %1");
  EXPECT_EQ(Value("hv-viewer\\shell\\print\\command"), Program("viewer") + " --print %1");
  EXPECT_EQ(Value("hv-sheet\\shell\\print\\command"), "<none>") << "no print action, no print command";
  EXPECT_EQ(Value(".png"), "hv-viewer") << "the default application";
  EXPECT_EQ(Value(".log"), "hv-logviewer") << "an application that only lists the type";
  EXPECT_EQ(Value(".csv"), "hv-sheet") << "never one taken away in [Removed Associations]";
  EXPECT_EQ(Value(".md"), "hv-xfce") << "the desktop's own mimeapps list first";
  EXPECT_EQ(Value("hv-kdeonly"), "<none>") << "shown only on another desktop";
  EXPECT_EQ(Value("hv-tryexec"), "<none>") << "its TryExec program is missing";
  const auto removed = win::DefaultAppForMimeType("text/csv");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->id, "hv-sheet.desktop");
}

TEST_F(DesktopClassesTest, DocumentsOpenAndPrintThroughTheirAssociations) {
  EXPECT_EQ(Opened("notes.log"), (std::vector<std::string>{Program("logviewer"), c_ / "docs/notes.log"}));
  EXPECT_EQ(Opened("data.csv"), (std::vector<std::string>{Program("sheet"), c_ / "docs/data.csv"}));
  EXPECT_EQ(Opened("readme.md"), (std::vector<std::string>{Program("xfcenotes"), c_ / "docs/readme.md"}));
  EXPECT_EQ(Opened("picture.png", "print"), (std::vector<std::string>{Program("viewer"), "--print", c_ / "docs/picture.png"}));
  EXPECT_EQ(Opened("data.csv", "print"), std::vector<std::string>{"<result 31>"}) << "so Print falls back";
  std::string program;
  EXPECT_GT(win::FindExecutable("C:\\docs\\picture.png", "", program), 32);
  EXPECT_EQ(program, Program("viewer"));
  EXPECT_FALSE(win::ExtractIcon(program).isNull()) << "the application's own icon";
  // The newer shell's extension list names a program with a space after it.
  EXPECT_GT(win::FindExecutable(Program("viewer") + " ", ".\\", program), 32);
  EXPECT_EQ(program, Program("viewer"));
  EXPECT_EQ(win::FindExecutable("[None]", ".\\", program), win::SE_ERR_FNF);

  // A direct command wins over the class; the file stays one argument.
  c_.WriteFile("docs/two words; $(x).log", "x\n");
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\open\\command", win::REG_SZ, Program("viewer") + " -x %1");
  EXPECT_EQ(Opened("two words; $(x).log"),
            (std::vector<std::string>{Program("viewer"), "-x", c_ / "docs/two words; $(x).log"}));
  c_.WriteFile("docs/100%1 \xff\n.log", "x\n");
  EXPECT_EQ(Opened("100%1 \xff\n.log"), (std::vector<std::string>{Program("viewer"), "-x", c_ / "docs/100%1 \xff\n.log"}))
      << "a %1 in the name is not replaced again; other bytes pass as they are";

  // Taken away: no program at all, not the desktop's default behind it.
  win::RegDeleteKey(win::HKEY_CLASSES_ROOT, ".log");
  EXPECT_EQ(Opened("notes.log"), std::vector<std::string>{"<result 31>"});
  EXPECT_EQ(win::FindExecutable("C:\\docs\\notes.log", "", program), win::SE_ERR_NOASSOC);
  // An associated program that is not there.
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\open\\command", win::REG_SZ, "C:\\no\\such\\program %1");
  EXPECT_EQ(Opened("notes.log"), std::vector<std::string>{"<result 2>"});
}

}  // namespace

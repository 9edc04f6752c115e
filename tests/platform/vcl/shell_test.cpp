/*
 * Checks what the shell calls would start, without starting anything: the ModalScript answers each
 * launch request and keeps its argument list and directory. The fixture builds a C: drive on a
 * temporary tree and registers a viewer as the desktop's default for plain text, so a DOS path can
 * be followed to a host program and host path. The private copy test adds a floppy image as A: and
 * runs an event loop until a changed copy is noticed. The test of Exec lines needs none of this
 * and works on strings alone.
 */
#include "platform/win_gui/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <cstdlib>

#include "platform/dos/dos_system.h"
#include "platform/dos/floppy_drive.h"
#include "platform/fat/image_tools.h"
#include "platform/win_gui/private_copy.h"
#include "platform/vcl/look.h"
#include "platform/win/desktop_apps.h"
#include "support/modal_script.h"
#include "support/private_home.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// C: on a temp tree; the desktop's applications in the test's XDG data home.
class ShellTest : public ::testing::Test {
 protected:
  // c_ is declared before sys_, so the tree exists when the drive table is built on it and is
  // removed only after sys_ is gone.
  ShellTest() : sys_(hvtest::TableWithC(c_.Path())) {
    // Both variables must be set by the time a test starts, since the paths below are built on
    // them.
    data_ = std::getenv("XDG_DATA_HOME");
    config_ = std::getenv("XDG_CONFIG_HOME");
    // The name has no program ending, so IsProgramFile has to go by the file itself: its #! line
    // or the execute bit set next.
    c_.WriteFile("bin/tool", "#!/bin/sh\n");
    ::chmod((c_ / "bin/tool").c_str(), 0755);
    c_.WriteFile("docs/notes.txt", "plain text\n");
    // The blanks in the name show whether a path stays one argument on its way to the viewer.
    c_.WriteFile("docs/Big Report.txt", std::string(48001, 'x'));
    viewer_ = hvtest::HomeProgram("viewer");
    WriteApp("test-viewer.desktop", "Name=Viewer\nExec=" + viewer_ + " --open %f\nIcon=" + data_ + "/viewer.png\n");
    QImage(16, 16, QImage::Format_ARGB32).save(QString::fromStdString(data_ + "/viewer.png"));
    hvtest::TempDir::WriteTo(config_ + "/mimeapps.list", "[Default Applications]\ntext/plain=test-viewer.desktop\n");
  }
  // The group header and Type come first in the file; keys follows as it is, one key to a line.
  void WriteApp(const std::string& id, const std::string& keys) {
    hvtest::TempDir::WriteTo(data_ + "/applications/" + id, "[Desktop Entry]\nType=Application\n" + keys);
  }
  // Looks at the latest request only. With nothing asked it gives an empty list, so a comparison
  // fails instead of reading past the end.
  std::vector<std::string> LaunchedArgv(const hvtest::ModalScript& s) {
    return s.Asked().empty() ? std::vector<std::string>{} : s.Asked().back().argv;
  }

  hvtest::TempDir c_;
  dos::ScopedDosSystem sys_;
  std::string data_, config_, viewer_;
};

TEST_F(ShellTest, ProgramsRunWithTheirParametersAsSeparateArguments) {
  hvtest::ModalScript script;
  script.AnswerAllWith(win::SE_STARTED);
  // As in Windows, a result above 32 means success. The parameters reach the program without a
  // shell: the quoted words become one argument, while ;rm and $(x) stay plain text.
  EXPECT_GT(win::ShellExecute("open", "C:\\bin\\tool", "a.txt \"two words\" ;rm $(x)", "C:\\docs", win::SW_SHOW), 32);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, vcl::ModalRequest::Launch);
  EXPECT_EQ(LaunchedArgv(script),
            (std::vector<std::string>{c_ / "bin/tool", "a.txt", "two words", ";rm", "$(x)"}));
  EXPECT_EQ(script.Asked()[0].directory, c_ / "docs");
  // A bare name is found in the default directory.
  EXPECT_GT(win::ShellExecute("open", "tool", "", "C:\\bin", win::SW_SHOW), 32);
  EXPECT_EQ(LaunchedArgv(script).front(), c_ / "bin/tool");
}

TEST_F(ShellTest, DocumentsOpenInTheDesktopsDefaultApplication) {
  hvtest::ModalScript script;
  script.AnswerAllWith(win::SE_STARTED);
  // The bare name is resolved against C:\docs, and %f in the viewer's Exec line is replaced by the
  // host path.
  EXPECT_GT(win::ShellExecute("open", "notes.txt", "", "C:\\docs", win::SW_SHOW), 32);
  EXPECT_EQ(LaunchedArgv(script), (std::vector<std::string>{viewer_, "--open", c_ / "docs/notes.txt"}));
  // The text editor alias opens its file through the same default.
  EXPECT_GT(win::ShellExecute("open", "NotePad.exe", "C:\\docs\\Big Report.txt", "", win::SW_SHOW), 32);
  EXPECT_EQ(LaunchedArgv(script), (std::vector<std::string>{viewer_, "--open", c_ / "docs/Big Report.txt"}));
  std::string program;
  EXPECT_GT(win::FindExecutable("C:\\docs\\notes.txt", "", program), 32);
  EXPECT_EQ(program, viewer_);
  // The program's path leads to the picture: the desktop entry whose Exec names it also has the
  // Icon key.
  EXPECT_FALSE(win::ExtractIcon(program).isNull());
  // Its only picture is 16 pixels: an icon's place of 32 is filled all the same.
  EXPECT_EQ(vcl::IconPixmap(win::ExtractIcon(program), 32).size(), QSize(32, 32));
}

// A: not served to other programs (as where FUSE cannot be used): the
// program gets a private copy, and a change it saves by rename goes back
// to the disk once the user says so.
TEST_F(ShellTest, DocumentsOnADriveOtherProgramsCannotReachOpenAsCopiesWrittenBackWhenAsked) {
  // Declared before env, so the variable is put back before the directory it points to is removed.
  hvtest::TempDir run;
  hvtest::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", run.Path());
  const std::string image = c_ / "a.img";
  ASSERT_TRUE(hvtest::MakeImage(image, 1440));
  ASSERT_EQ(hvtest::RunTool({"mcopy", "-i", image, c_ / "docs/notes.txt", "::/NOTES.TXT"}), 0);
  dos::DriveTable table = hvtest::TableWithC(c_.Path());
  dos::DriveConfig a;
  a.letter = 'A';
  a.kind = dos::DriveKind::Floppy;
  a.image = image;
  table.Add(a);
  // Replaces the fixture's drives for this test with a table that has the same C: and the image as
  // A:.
  dos::ScopedDosSystem sys(std::move(table));
  // Cleans up in a destructor so that a failed ASSERT, which returns early, does it too. Being
  // declared after sys and env, it runs while both are still in force.
  struct Eject {
    ~Eject() {
      win::ForgetPrivateCopies();
      dos::ConfigureFloppyUnit(0, 4, "");
    }
  } eject;

  hvtest::ModalScript script;
  script.Answer(vcl::mrOk).Answer(win::SE_STARTED);  // the note about copies, then the launch
  EXPECT_GT(win::ShellExecute("open", "A:\\NOTES.TXT", "", "", win::SW_SHOW), 32);
  ASSERT_EQ(script.Asked().size(), 2u);
  // The viewer's Exec line ends in %f, so the file is the last argument.
  const std::string copy = LaunchedArgv(script).back();
  // rfind with position 0 can match only at the start, which makes this a test for a prefix.
  EXPECT_EQ(copy.rfind(run.Path() + "/holmvale/copies/", 0), 0u) << copy;
  EXPECT_EQ(hvtest::ReadFile(copy), "plain text\n");

  // The question comes from the event loop once the change is noticed; the
  // loop runs until it is asked, or until the guard gives up.
  QEventLoop noticed;
  // Added only now, when the first two answers are used up, so it meets the third question.
  script.Then([&](const vcl::ModalRequest&) {
    noticed.quit();
    return int(vcl::mrYes);
  });
  // Writing aside and renaming puts a different file under the copy's name, so a watch on the old
  // file alone would miss the new text.
  hvtest::TempDir::WriteTo(copy + ".new", "changed by the program\n");
  ASSERT_EQ(std::rename((copy + ".new").c_str(), copy.c_str()), 0);
  QTimer::singleShot(5000, &noticed, &QEventLoop::quit);
  // quit has no effect on a loop that is not running. Had the question already come, exec would
  // sit out the full five seconds, so the count is checked first.
  if (script.Asked().size() < 3) noticed.exec();
  ASSERT_EQ(script.Asked().size(), 3u) << "the change was not noticed";
  EXPECT_NE(script.Asked()[2].text.find("A:\\NOTES.TXT"), std::string::npos) << script.Asked()[2].text;
  std::string onDisk;
  // Read from the image with mtools, not through the drive, to prove that the text reached the
  // disk itself.
  ASSERT_TRUE(hvtest::MtoolsRead(image, "/NOTES.TXT", onDisk));
  EXPECT_EQ(onDisk, "changed by the program\n");

  // A drag hands a copy without stopping for a box; programs get none.
  ASSERT_EQ(hvtest::RunTool({"mcopy", "-i", image, c_ / "bin/tool", "::/SETUP.EXE"}), 0);
  const std::optional<std::string> dragged = win::PathOrCopyForPrograms("A:\\NOTES.TXT", false);
  ASSERT_TRUE(dragged);
  // A new copy is made from the disk, so it holds the text just written back and not the one the
  // viewer was first given.
  EXPECT_NE(*dragged, copy);
  EXPECT_EQ(hvtest::ReadFile(*dragged), "changed by the program\n");
  // Neither a program nor the root directory yields a copy. The count of requests below is still
  // 3, so none of these calls asked anything.
  EXPECT_FALSE(win::PathOrCopyForPrograms("A:\\SETUP.EXE", false));
  EXPECT_FALSE(win::PathOrCopyForPrograms("A:\\", false));
  EXPECT_EQ(script.Asked().size(), 3u);
}

TEST_F(ShellTest, MissingFilesAndUnknownProgramsStartNothing) {
  hvtest::ModalScript script;  // any launch would be an unexpected question
  EXPECT_EQ(win::ShellExecute("open", "C:\\docs\\none.txt", "", "", win::SW_SHOW), win::SE_ERR_FNF);
  EXPECT_EQ(win::ShellExecute("open", "no-such-program-here.exe", "", "", win::SW_SHOW), win::SE_ERR_FNF);
  // The file exists and would open, but there is nothing to print it with, hence a different error
  // from that for a missing file.
  EXPECT_EQ(win::ShellExecute("print", "C:\\docs\\notes.txt", "", "", win::SW_SHOWNORMAL), win::SE_ERR_NOASSOC);
  std::string program;
  EXPECT_EQ(win::FindExecutable("C:\\docs\\none.txt", "", program), win::SE_ERR_FNF);
  EXPECT_TRUE(win::IsProgramFile("C:\\bin\\tool"));
  // No such file exists in the tree: the .EXE ending is enough.
  EXPECT_TRUE(win::IsProgramFile("C:\\docs\\SETUP.EXE"));
  EXPECT_FALSE(win::IsProgramFile("C:\\docs\\notes.txt"));
}

// An Exec line is split into arguments with the file put in at its code. Inside quotes \" and \$
// lose their backslash and $HOME is not expanded, while %% gives a single %. The codes %i and %c
// vanish, and where no code takes the file it goes at the end: "viewer %i %c" and plain "viewer"
// both give viewer, /f.
TEST(DesktopExec, SplitsByTheDesktopEntryQuotingRules) {
  const struct {
    const char* exec;
    const char* file;
    std::vector<std::string> argv;
  } table[] = {
      {"gedit %U", "/a b.txt", {"gedit", "/a b.txt"}},
      {"app --file=%f --x", "/f", {"app", "--file=/f", "--x"}},
      {"\"/opt/My App/run\" %f", "/f", {"/opt/My App/run", "/f"}},
      {"app \"a \\\"q\\\" \\$HOME\" 100%%", "", {"app", "a \"q\" $HOME", "100%"}},
      {"viewer %i %c", "/f", {"viewer", "/f"}},
      {"viewer", "/f", {"viewer", "/f"}},
  };
  for (const auto& row : table) {
    const auto argv = win::ExecArgv(row.exec, row.file);
    ASSERT_TRUE(argv) << row.exec;
    EXPECT_EQ(*argv, row.argv) << row.exec;
  }
  // An unclosed quote gives no argument list at all, not a shortened one.
  EXPECT_FALSE(win::ExecArgv("app \"unterminated", "/f"));
  // Runs of blanks, also at the start, count as one separator and make no empty arguments.
  EXPECT_EQ(win::SplitParams(" a  \"b c\" d"), (std::vector<std::string>{"a", "b c", "d"}));
}

}  // namespace

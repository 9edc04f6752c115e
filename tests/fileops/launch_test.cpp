/*
 * Checks starting an editor, running a typed command, browsing for a program and printing plain
 * text, against a C: drive laid over a temp tree. Programs are not really waited for: a
 * ModalScript set up before the call answers each start or dialog and records it, and the
 * assertions then read the recorded argv, caption or text. DOS paths go in, and host paths are
 * expected in argv. The printing case instead prints to a PDF and reads its text back with
 * pdftotext.
 */
#include "fileops/launch.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>

#include "fileops/run_dialog.h"
#include "platform/win_gui/shell.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/printer.h"
#include "support/modal_script.h"
#include "support/private_home.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

// C: on a temp tree; the desktop's text editor and word processor are
// desktop entries of the test's own data home.
class LaunchTest : public ::testing::Test {
 protected:
  // Both variables must be set before the fixture is built, since a std::string cannot be made
  // from a null getenv result.
  LaunchTest() : sys_(hvtest::TableWithC(c_.Path())) {
    const std::string data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
    hvtest::TempDir::WriteTo(data + "/applications/test-editor.desktop",
                             "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + editor_ + " %f\n");
    hvtest::TempDir::WriteTo(data + "/applications/test-writer.desktop",
                             "[Desktop Entry]\nType=Application\nName=Writer\nExec=" + writer_ + " %f\n");
    // The large file is plain text too, yet it is expected in the writer, whose only link here is
    // the OpenDocument type.
    hvtest::TempDir::WriteTo(config + "/mimeapps.list",
                             "[Default Applications]\ntext/plain=test-editor.desktop\n"
                             "application/vnd.oasis.opendocument.text=test-writer.desktop\n");
    // These sizes sit on either side of the limit: 48000 bytes still goes to the editor, 48001 to
    // the word processor.
    c_.WriteFile("docs/small.txt", std::string(48000, 's'));
    c_.WriteFile("docs/large.txt", std::string(48001, 'l'));
    c_.MakeDir("docs/sub");
  }
  // Members are built in this order: the program paths are needed by the constructor body, and c_
  // must exist before sys_ takes its path.
  const std::string editor_ = hvtest::HomeProgram("editor"), writer_ = hvtest::HomeProgram("writer");
  hvtest::TempDir c_;
  dos::ScopedDosSystem sys_;
};

TEST_F(LaunchTest, EditOpensEachFileInTheEditorItsSizeCalls) {
  hvtest::ModalScript script;
  script.AnswerAllWith(33);
  // Names end in a space, directories stand in brackets, and the count of 3 includes the
  // directory.
  EditFiles("C:\\docs\\", "[sub] small.txt large.txt ", 3);
  ASSERT_EQ(script.Asked().size(), 2u) << "the directory is skipped";
  EXPECT_EQ(script.Asked()[0].argv, (std::vector<std::string>{editor_, c_ / "docs/small.txt"}));
  EXPECT_EQ(script.Asked()[1].argv, (std::vector<std::string>{writer_, c_ / "docs/large.txt"}));
}

TEST_F(LaunchTest, AnEditorThatDoesNotStartIsReported) {
  hvtest::ModalScript script;
  // Answers are used up in order, so the failed start must be queued before the box it causes.
  script.Answer(win::SE_ERR_FNF);  // the editor's start fails
  script.Answer(vcl::mrOk);        // the box that says so
  EditFiles("C:\\docs\\", "small.txt ", 1);
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[1].caption, "Cannot Run Program");
  // A result of 0 from rfind at position 0 means the text begins with this; what follows is left
  // open.
  EXPECT_EQ(script.Asked()[1].text.rfind("File not found: C:\\docs\\small.txt", 0), 0u) << script.Asked()[1].text;
}

TEST_F(LaunchTest, RunStartsTheProgramWithItsParameters) {
  c_.WriteFile("bin/tool", "#!/bin/sh\n");
  std::filesystem::permissions(c_ / "bin/tool", std::filesystem::perms::owner_all);
  TRunDlg dlg;
  hvtest::ModalScript script;
  script.AnswerAllWith(33);
  dlg.RunCommand->setText("C:\\bin\\tool readme.txt -x");
  dlg.OKBtnClick();
  // Without parameters argv holds the program alone, with no empty argument after it.
  dlg.RunCommand->setText("C:\\bin\\tool");
  dlg.OKBtnClick();
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[0].argv, (std::vector<std::string>{c_ / "bin/tool", "readme.txt", "-x"}));
  EXPECT_EQ(script.Asked()[1].argv, std::vector<std::string>{c_ / "bin/tool"});
}

TEST_F(LaunchTest, BrowsePutsTheChosenFileInTheCommandLine) {
  c_.WriteFile("Windows/NotePad.EXE", "MZ");
  TRunDlg dlg;
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.name, "BrowseDlg");
    // The handler gets the live dialog, so the file is selected in it before mrOk is returned.
    static_cast<QFileDialog*>(r.widget)->selectFile(QString::fromStdString(c_ / "Windows/NotePad.EXE"));
    return int(vcl::mrOk);
  });
  dlg.BrowseBtnClick();
  EXPECT_EQ(dlg.RunCommand->text().toStdString(), "C:\\Windows\\NotePad.EXE") << "host names keep their case";
  // Only the drive letter is raised; the rest stays as given, even though the disk spells it
  // Windows/NotePad.EXE.
  EXPECT_EQ(BrowsedCommand("c:\\windows\\notepad.exe"), "C:\\windows\\notepad.exe");
}

TEST_F(LaunchTest, PlainTextPrintingCutsLongLines) {
  HV_REQUIRE(hvtest::HaveProgram("pdftotext"), "pdftotext (poppler-utils) reads the printed page back");
  const std::string pdf = c_ / "out.pdf";
  // PrintFiles takes no printer argument, so output settings have to be made on this shared one
  // first.
  QPrinter& printer = vcl::Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  // A sheet wide enough for the longest line, so only the program's own cut shows.
  printer.setPageSize(QPageSize(QSizeF(1000, 297), QPageSize::Millimeter));
  // Covers a CR LF ending, a bare LF and a last line with no ending.
  c_.WriteFile("docs/long.txt", "first line\r\n" + std::string(300, 'x') + "\nlast");
  // The list below has bare names, which are looked up in the current directory.
  dos::ChDir("C:\\docs");
  // The directory and the missing file must not raise an error here, whereas PrintTextFile below
  // throws for a missing file.
  PrintFiles("long.txt [sub] missing.txt ", 3);
  const hvtest::ProgramResult text = hvtest::RunProgram({"pdftotext", "-layout", pdf, "-"}, false);
  EXPECT_NE(text.output.find("first line"), std::string::npos);
  // Of the 300 x's, a run of 255 must be found and one of 256 must not, which fixes the cut
  // exactly.
  EXPECT_NE(text.output.find(std::string(255, 'x')), std::string::npos);
  EXPECT_EQ(text.output.find(std::string(256, 'x')), std::string::npos) << "a line prints its first 255 characters";
  EXPECT_NE(text.output.find("last"), std::string::npos);
  try {
    PrintTextFile("C:\\docs\\none.txt");
    FAIL() << "an unreadable file is an error";
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
}

}  // namespace

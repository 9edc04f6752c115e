// Associations through the main window: Ctrl+A on a file, then opening and
// printing it through the program chosen; what Open and Run say when
// nothing starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>

#include "fileops/associate_dialog.h"
#include "fileops/extension_list.h"
#include "fileops/run_dialog.h"
#include "icons/file_icon.h"
#include "main/main_window_fixture.h"
#include "platform/vcl/printer.h"
#include "platform/win_gui/shell.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "settings/preferences.h"
#include "support/modal_script.h"
#include "support/scoped_env.h"

namespace {

class MainAssocTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The desktop offered .log once (with no program of its own here), so
    // the class store alone decides about it.
    OpenStore();
    // A program that writes its arguments, one a line, beside itself.
    recorder_ = dir_.WriteFile("root/home/me/bin/recorder",
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.argv.tmp\"\n"
                               "mv \"$0.argv.tmp\" \"$0.argv\"\n");
    ::chmod(recorder_.c_str(), 0755);
    dir_.WriteFile("root/home/me/notes.log", "log line\n");
  }
  void TearDown() override {
    store_.reset();
    MainWindowTest::TearDown();
  }
  // The class store in classes.reg, opened (again) as at a start.
  void OpenStore() {
    win::ClassSeed seed{[] { return std::string("test desktop"); },
                        [] { return std::vector<win::SeedKey>{{".log", ""}}; }};
    store_.reset();
    store_ = std::make_unique<win::ScopedClassStore>(dir_ / "classes.reg", seed);
  }
  // Ctrl+A on the current file, choosing `program` in the dialog.
  void Associate(TForm1& f, const std::string& program) {
    hvtest::ModalScript script;
    script.Then([&](const vcl::ModalRequest& r) {
      EXPECT_EQ(r.name, "AssocDlg");
      auto* dlg = static_cast<TAssocDlg*>(r.widget);
      dlg->FormShow();
      EXPECT_EQ(dlg->FileExtEdit->text(), ".log") << "the selection's extension";
      dlg->AssocCommandCombo->setEditText(QString::fromStdString(program));
      dlg->OKBtnClick();
      return int(vcl::mrOk);
    });
    ASSERT_TRUE(f.Associate1->isEnabled());
    f.Associate1->trigger();
    EXPECT_EQ(script.Pending(), 0u);
  }

  std::unique_ptr<win::ScopedClassStore> store_;
  std::string recorder_;
};

TEST_F(MainAssocTest, AnAssociatedDocumentOpensInTheChosenProgramWithItselfAsItsArgument) {
  auto f = StartAt("notes.log");
  Associate(*f, "C:\\home\\me\\bin\\recorder");
  std::string command;
  ASSERT_EQ(win::RegQueryValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\open\\command", command), win::ERROR_SUCCESS);
  EXPECT_EQ(command, "C:\\home\\me\\bin\\recorder %1");

  // The real program starts: no script answers this time.
  f->BrowsePanel1->OnBrowseListDblClick();
  const std::string argvFile = recorder_ + ".argv";
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(argvFile); }, 10000));
  EXPECT_EQ(hvtest::ReadFile(argvFile), dir_ / "root/home/me/notes.log" + "\n");

  // Print asks the program's print command, when it has one.
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\print\\command", win::REG_SZ,
                   "C:\\home\\me\\bin\\recorder --print %1");
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);                // the print dialog
  script.AnswerAllWith(win::SE_STARTED);  // the program's start
  f->Print1->trigger();
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[1].kind, vcl::ModalRequest::Launch);
  EXPECT_EQ(script.Asked()[1].argv, (std::vector<std::string>{recorder_, "--print", dir_ / "root/home/me/notes.log"}));
  EXPECT_EQ(f->InfoBar1->MessagePanel->Caption().toStdString().rfind("notes.log was sent to the program ", 0), 0u)
      << f->InfoBar1->MessagePanel->Caption().toStdString();
  EXPECT_TRUE(f->InfoBar1->MessagePanel->isVisibleTo(f.get()));
}

TEST_F(MainAssocTest, NoneTakesTheAssociationAwayAndOpenSaysSo) {
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\open\\command", win::REG_SZ, recorder_ + " %1");
  auto f = StartAt("notes.log");
  Associate(*f, "[None]");
  std::string value;
  EXPECT_EQ(win::RegQueryValue(win::HKEY_CLASSES_ROOT, ".log", value), win::ERROR_BADKEY);
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);
  f->Open1->trigger();
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].caption, "Cannot Run Program");
  EXPECT_EQ(script.Asked()[0].text.rfind("No application is associated with this file.", 0), 0u) << script.Asked()[0].text;
}

TEST_F(MainAssocTest, TheNewerShellsIconsAskTheExtensionListWithoutABoxWhenItIsMissing) {
  hvtest::ScopedEnv env;
  env.Set("XDG_DATA_HOME", dir_ / "root/data");  // the Windows directory on C:
  win::SetReportedVersion(3, 95);
  struct Restore {
    ~Restore() { win::SetReportedVersion(3, 10); }
  } restore;
  hvtest::ModalScript script;  // any box would be an unexpected question
  auto f = StartAt("notes.log");
  ASSERT_TRUE(Preference->NewShellVersion);
  EXPECT_EQ(f->ScrollPanel21->CurrentIcon()->PictureKind, int(ikFile));
  // Associated through the dialog: the list gets the entry, the icon is set up again.
  Associate(*f, "C:\\home\\me\\bin\\recorder");
  EXPECT_EQ(ReadExtensionEntry("notes.log"), "C:\\home\\me\\bin\\recorder ");
  EXPECT_TRUE(script.Asked().empty());
  EXPECT_EQ(hvtest::ReadFile(dir_ / "root/data/holmvale/windows/Win.---"),
            "[Extensions]\r\nlog=C:\\home\\me\\bin\\recorder ^.log\r\n");
}

TEST_F(MainAssocTest, RunSaysWhyNothingStarted) {
  auto f = StartAt("notes.log");
  hvtest::ModalScript script;
  script.Then([](const vcl::ModalRequest& r) {
    static_cast<TRunDlg*>(r.widget)->RunCommand->setText("C:\\home\\me\\no-such-program --flag");
    static_cast<TRunDlg*>(r.widget)->OKBtnClick();
    return int(vcl::mrOk);
  });
  script.Answer(vcl::mrOk);
  f->Run1->trigger();
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[1].caption, "Cannot Run Program");
  EXPECT_EQ(script.Asked()[1].text.rfind("File not found: C:\\home\\me\\no-such-program", 0), 0u)
      << script.Asked()[1].text;
}

TEST_F(MainAssocTest, FilesWithoutAPrintingProgramPrintByTheirKind) {
  dir_.WriteFile("root/home/me/data.bin", std::string("\x00\x01\x02\xff binary", 10));
  dir_.WriteFile("root/home/me/paper.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
  auto f = StartAt("data.bin");
  QPrinter& printer = vcl::Printer();
  printer.setOutputFileName("");
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);  // the print dialog
  script.Answer(vcl::mrOk);  // the box that says why nothing is printed
  f->Print1->trigger();
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[1].caption, "Cannot Print File");
  EXPECT_NE(script.Asked()[1].text.find("no program that can print this kind of file"), std::string::npos);

  // A PDF goes to the chosen printer through CUPS, the file as one argument.
  ClickEntry(*f, 4, "paper.pdf");
  script.Answer(vcl::mrOk).Answer(1);  // the dialog, then lp: the job is queued
  f->Print1->trigger();
  ASSERT_EQ(script.Asked().size(), 4u);
  EXPECT_EQ(script.Asked()[3].kind, vcl::ModalRequest::Launch);
  std::vector<std::string> lp{"lp"};
  if (!printer.printerName().isEmpty()) lp.insert(lp.end(), {"-d", printer.printerName().toStdString()});
  lp.insert(lp.end(), {"-n", "1", "--", dir_ / "root/home/me/paper.pdf"});
  EXPECT_EQ(script.Asked()[3].argv, lp);
  const std::string printerName = printer.printerName().toStdString();
  EXPECT_EQ(f->InfoBar1->MessagePanel->Caption().toStdString(),
            "paper.pdf was sent to the printer" + (printerName.empty() ? "" : " " + printerName) + ".");
}

// A store found damaged when it was loaded is told of once the window is
// up, naming where its damaged part went; its sound entries stay.
TEST_F(MainAssocTest, ADamagedStoreIsToldOnceWithWhereItsDamagedPartWent) {
  win::RegSetValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\open\\command", win::REG_SZ, "recorder %1");
  win::RegSetValue(win::HKEY_CLASSES_ROOT, "other", win::REG_SZ, "soon damaged");
  std::string text = hvtest::ReadFile(dir_ / "classes.reg");
  text[text.find("soon damaged")] = 'S';
  hvtest::TempDir::WriteTo(dir_ / "classes.reg", text);
  OpenStore();
  hvtest::ModalScript script;
  script.Answer(vcl::mrOk);
  auto f = Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.Pending() == 0; }));
  const vcl::ModalRequest& told = script.Asked().at(0);
  EXPECT_EQ(told.kind, vcl::ModalRequest::Message);
  EXPECT_EQ(told.type, vcl::mtWarning);
  const std::string said = "The associations file " + dir_ / "classes.reg" +
                           " was damaged: 1 damaged entry was set aside in ",
                    rest = ". Every other association is kept.";
  ASSERT_EQ(told.text.rfind(said, 0), 0u) << told.text;
  ASSERT_GT(told.text.size(), said.size() + rest.size());
  EXPECT_EQ(told.text.substr(told.text.size() - rest.size()), rest);
  const std::string aside = told.text.substr(said.size(), told.text.size() - said.size() - rest.size());
  EXPECT_EQ(aside.rfind(dir_ / "classes.reg.damaged-", 0), 0u) << aside;
  EXPECT_EQ(hvtest::ReadFile(aside).rfind("V\tother\tSoon damaged\t", 0), 0u) << "the damaged line is kept there";
  std::string command;
  EXPECT_EQ(win::RegQueryValue(win::HKEY_CLASSES_ROOT, ".log\\shell\\open\\command", command), win::ERROR_SUCCESS);
  EXPECT_EQ(command, "recorder %1");

  // The next window is not told again.
  f.reset();
  auto again = Start();
  QCoreApplication::processEvents();
  EXPECT_EQ(script.Asked().size(), 1u);
}

}  // namespace

/*
 * Runs the dialog that starts a program from a typed command line. Browse can fill the line from a
 * file chosen on the host, turned into its DOS path; OK splits the line into program and
 * parameters, ends the dialog and hands both to ExecuteFile. The button handlers that do real work
 * run inside Application::Guarded, while Cancel only sets the modal result.
 */
#include "fileops/Run.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "fileops/Helpfile.h"
#include "fileops/Launch.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/gui/shell.h"

QPointer<TRunDlg> RunDlg;

// Puts a path into the form shown to the user: the name rules of its drive decide the spelling,
// then the drive letter is made upper case.
std::string BrowsedCommand(const std::string& dosPath) {
  return dos::UpperDriveLetter(dos::RulesOfPath(dosPath).Display(dosPath));
}

TRunDlg::TRunDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("RunDlg");
  setWindowTitle("Run");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFont(vcl::DialogFont());
  setFixedSize(317, 125);
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(8, 8, 230, 109);
  CommandLabel = new QLabel("&Command Line:", this);
  CommandLabel->setGeometry(16, 16, 215, 16);
  RunCommand = new QLineEdit(this);
  RunCommand->setGeometry(16, 36, 215, 24);
  CommandLabel->setBuddy(RunCommand);
  MinimizedCheckBox = new QCheckBox("Run &Minimized", this);
  MinimizedCheckBox->setGeometry(16, 76, 215, 20);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setGeometry(246, 8, 64, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(246, 38, 64, 25);
  BrowseBtn = new QPushButton("Browse...", this);
  BrowseBtn->setGeometry(246, 68, 64, 25);
  HelpBtn = new QPushButton("Help", this);
  HelpBtn->setGeometry(246, 96, 64, 25);
  connect(OKBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { OKBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { vcl::SetModalResult(*this, vcl::mrCancel); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { BrowseBtnClick(); }); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { vcl::Application::Guarded([this] { HelpBtnClick(); }); });
}

void TRunDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimized window is
  // restored. They are passed over so that the focus is set only when the program itself shows the
  // dialog.
  if (!event->spontaneous()) FormShow();
}

void TRunDlg::FormShow() { RunCommand->setFocus(); }

void TRunDlg::OKBtnClick() {
  const std::string command = vcl::FromQ(RunCommand->text());
  // The first space ends the program name: "EDIT A.TXT /R" gives the program "EDIT" and the
  // parameters "A.TXT /R". Without a space the whole line is the program and the parameters are
  // empty.
  const std::size_t space = command.find(' ');
  const std::string program = space == std::string::npos ? command : command.substr(0, space);
  const std::string params = space == std::string::npos ? std::string() : command.substr(space + 1);
  // The result is set before the launch, so the dialog ends as accepted whatever the shell
  // answers.
  vcl::SetModalResult(*this, vcl::mrOk);
  ExecuteFile(program, params, "", MinimizedCheckBox->isChecked() ? win::SW_SHOWMINIMIZED : win::SW_SHOW);
}

void TRunDlg::BrowseBtnClick() {
  QFileDialog browse(this, "Browse");
  browse.setObjectName("BrowseDlg");
  browse.setNameFilters({"Programs (*.exe *.pif *.com *.bat)", "All Files (*)"});
  browse.setFileMode(QFileDialog::ExistingFile);
  browse.setOption(QFileDialog::ReadOnly, true);
  // The callback turns Qt's dialog code into a modal result, because the check below compares with
  // mrOk.
  const int result = vcl::RunCommonDialog("BrowseDlg", &browse, [](QWidget* d) {
    return static_cast<QFileDialog*>(d)->exec() == QDialog::Accepted ? int(vcl::mrOk) : int(vcl::mrCancel);
  });
  if (result != vcl::mrOk || browse.selectedFiles().isEmpty()) return;
  const std::string host = vcl::FromQ(browse.selectedFiles().front());
  const auto dosPath = dos::System().DosPathOfHost(host);
  // A host file that no DOS path leads to leaves the command line as it was.
  if (dosPath) RunCommand->setText(vcl::ToQ(BrowsedCommand(*dosPath)));
}

void TRunDlg::HelpBtnClick() { ShowHelpTopic(this, "start_app"); }

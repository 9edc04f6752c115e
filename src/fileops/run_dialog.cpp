/*
 * Starts programs from a typed or browsed command line. Both browsing routes pass the chosen file
 * through BrowsedCommand, so the text is in DOS form before OK splits it and hands it to
 * ExecuteFile. The edit keeps its text between showings, since FormShow only moves the focus.
 */
#include "fileops/run_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "fileops/help_topics.h"
#include "fileops/launch.h"
#include "fileops/program_browse.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win_gui/shell.h"

QPointer<TRunDlg> RunDlg;

std::string BrowsedCommand(const std::string& dosPath) {
  return dos::UpperDriveLetter(dos::RulesOfPath(dosPath).Display(dosPath));
}

std::optional<std::string> BrowseCommand(QWidget* owner, const QStringList& filters, const std::string& startDir) {
  // Stays empty when no directory is given or when it has no host path; the browse dialog still
  // opens then.
  std::string start;
  if (!startDir.empty())
    if (const auto host = dos::System().PathForPrograms(startDir)) start = *host;
  const auto chosen = vcl::BrowseForFile(owner, filters, start);
  if (!chosen) return std::nullopt;
  // The dialog answers with a host path, while the command line needs a DOS one. A file on no
  // drive gives nothing, which the caller cannot tell from a cancel.
  const auto dosPath = dos::System().DosPathOfHost(*chosen);
  if (!dosPath) return std::nullopt;
  return BrowsedCommand(*dosPath);
}

TRunDlg::TRunDlg(QWidget* parent) : vcl::Form(parent, "RunDlg", "Run", {}) {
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
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  BrowseBtn = AddButton(vcl::ButtonKind::Custom, {}, [this] { BrowseBtnClick(); }, "Browse...");
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  // The buttons' column at its design place (client 317 x 125), as wide as
  // the longest caption needs in the host's font.
  const QRect buttons = PlaceButtons({OKBtn, CancelBtn, BrowseBtn, HelpBtn}, {246, 8}, {64, 25}, {0, 30});
  // Buttons of the design size end at x 309 and y 122 (QRect's edges are inclusive), which gives
  // exactly 317 x 125; wider ones push the client size out.
  SetClientSize(std::max(317, buttons.right() + 8), std::max(125, buttons.bottom() + 3));
}

void TRunDlg::FormShow() { RunCommand->setFocus(); }

void TRunDlg::OKBtnClick() {
  const std::string command = vcl::FromQ(RunCommand->text());
  // Only the first space splits: "EDIT.EXE A.TXT B.TXT" runs EDIT.EXE with "A.TXT B.TXT". Without
  // a space the whole text is the program.
  const std::size_t space = command.find(' ');
  const std::string program = space == std::string::npos ? command : command.substr(0, space);
  const std::string params = space == std::string::npos ? std::string() : command.substr(space + 1);
  // Set before the start is tried, so the result is OK even if the program fails to start.
  vcl::SetModalResult(*this, vcl::mrOk);
  const int result =
      ExecuteFile(program, params, "", MinimizedCheckBox->isChecked() ? win::SW_SHOWMINIMIZED : win::SW_SHOW);
  ReportShellResult(result, program);
}

void TRunDlg::BrowseBtnClick() {
  if (const auto chosen = BrowseForProgram(this)) RunCommand->setText(vcl::ToQ(BrowsedCommand(*chosen)));
}

void TRunDlg::HelpBtnClick() { ShowHelpTopic(this, "start_app"); }

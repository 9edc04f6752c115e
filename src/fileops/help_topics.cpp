/*
 * Opens the Windows help engine at a keyword in the program's own help file.
 */
#include "fileops/help_topics.h"

#include "platform/win_gui/help_engine.h"
#include "platform/win/program_files.h"

std::string HelpFileName() { return win::ProgramFile("Holmvale.hlp"); }

void ShowHelpTopic(QWidget* owner, const std::string& key) {
  win::WinHelp(owner, HelpFileName(), win::HELP_KEY, key);
}

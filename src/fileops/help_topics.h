#pragma once
#include <string>

class QWidget;

// The program's help file, "Holmvale.hlp" in the program's directory.
std::string HelpFileName();
// Opens the help file at the topic of a key ("options", "copy", ...), as
// every dialog's Help button does.
void ShowHelpTopic(QWidget* owner, const std::string& key);

#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/win/class_store.h"
#include "platform/win/desktop_apps.h"

namespace win {

// What the desktop offers the class store: one class key per application
// that opens files (its id without ".desktop"; description: its Name;
// shell\open\command and, where it has a print action, shell\print\command,
// each with the file as %1), and one ".ext" key per extension of the MIME
// database's glob patterns naming the class of its type's default
// application.
std::vector<SeedKey> DesktopClassKeys();

// Installs the desktop as the process's class seed (at start, before the
// first registration database call).
void InstallDesktopClassSeed();

// The class key of an application ("org.gnome.TextEditor" for
// org.gnome.TextEditor.desktop); empty when it cannot be one.
std::string ClassKeyOf(const DesktopApp& app);

// An association command for an application's Exec: its words, double
// quotes around words with blanks, "%1" where the file goes. Nothing when a
// word holds a double quote (the command cannot carry it).
std::optional<std::string> CommandOfExec(const DesktopApp& app, const std::string& exec);

}  // namespace win

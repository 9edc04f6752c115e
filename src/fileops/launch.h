#pragma once
#include <string>

// Asks the shell to open FileName with its default action, with Params as
// its parameters, DefaultDir as the working directory and ShowCmd as the
// window state; returns the shell's result (above 32: started). Callers
// do not report failures.
int ExecuteFile(const std::string& FileName, const std::string& Params, const std::string& DefaultDir, int ShowCmd);

// Tells the user why the shell started nothing, by the shell's result
// (31: no program associated, 2: the file or its program not found, ...),
// in a warning box captioned "Cannot Run Program"; nothing for a result
// above 32. `name` is the file or program that was asked for.
void ReportShellResult(int result, const std::string& name);

// The Windows directory with a trailing backslash.
std::string WindowsDir();

// The Edit command's steps: each selected file (directories skipped) opens
// in an editor of its own, "Write.exe" for files over 48000 bytes, else
// "NotePad.exe", with the Windows directory as working directory.
void EditFiles(const std::string& Path, const std::string& Names, int NumSelect);

// The Print command's steps for one copy: each selected file of the
// current directory that exists is printed by its associated program when
// the shell can; else a text file as plain text, a PDF, PostScript or
// image file through the printing system (CUPS), and anything else not at
// all, with a box that says so. Says what was sent and where.
struct TPrintOutcome {
  int Sent = 0;              // files handed to a program or the printer
  std::string LastName;      // the last of them
  std::string Destination;   // "the printer X", "the file X" or "the program X"; "" when they went to several
};
TPrintOutcome PrintFiles(const std::string& Names, int NumSelect);
// The status bar's words for an outcome ("notes.txt was sent to the
// printer Office."); "" when nothing was sent.
std::string PrintOutcomeText(const TPrintOutcome& Outcome);

// Prints a text file on the printer object, one printed line per line of
// at most 255 characters, in Courier 10 points; raises the DOS layer's
// error when the file cannot be read (the print job is ended all the same).
// False when there was no printer to print on.
bool PrintTextFile(const std::string& FileName);

#pragma once
#include <string>

// The extension list of the newer shell, ExtensionFile: "Win.---" in the
// Windows directory, a text file whose "[Extensions]" section (header
// compared ignoring case) holds lines such as txt=notepad.exe ^.txt, up to
// the next line that begins with "[".
//
// An entry's key is the text before its first "=", compared ignoring case
// on at most its first 6 characters, with the extension taken the same way
// on both sides: without its dot and spaces, at most 6 characters.

// "Win.---" in the Windows directory (a DOS path).
std::string ExtensionFile();

// The program associated with FileName's extension (after its last dot):
// the entry's text after "=" up to and including the line's first space
// ("notepad.exe " for txt=notepad.exe ^.txt; empty for an entry without a
// space), or "[None]". A missing or unreadable list reads as "[None]", so
// no icon stops on it.
std::string ReadExtensionEntry(const std::string& FileName);

// Sets Ext's entry to Program (or removes it when Program is "[None]"): an
// existing entry is replaced where it stands, a new one goes after the
// last entry of the section, which is made when the file has none (and the
// file itself when there is none yet). Every other line is kept whole,
// however long. The new text is written to "$$TmpWin.---" first; only when
// that succeeded does the old file become "Win---.bak" and the new one
// "Win.---". Errors raise the DOS layer's input/output error, leaving
// "Win.---" as it was. Then the windows hear of the change of "Extensions".
void WriteExtensionEntry(const std::string& Ext, const std::string& Program);

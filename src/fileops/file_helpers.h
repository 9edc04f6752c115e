#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/packed_time.h"

class QFont;

// Existence tests for directories and drives. Neither ever shows a box for
// a drive without a disk: they answer false.
bool DirectoryExists(const std::string& Path);
bool DriveReady(int Drive);  // 0 for A:
bool IsCDROMDrive(int Drive);

// Allocation with the low-memory warning ("Not enough memory" and
// "Recommend closing the application"). SafeGetMem gives nullptr after the
// warning (free with SafeFreeMem); SafeStrNew gives nothing.
char* SafeGetMem(std::size_t Size);
void SafeFreeMem(char* p);
std::optional<std::string> SafeStrNew(std::string_view Text);

// Names lists: the entry at or after Cursor (up to the next space, or the
// rest of the text) goes to Name, and Cursor moves past its space.
void NextName(std::string& Name, std::string_view List, std::size_t& Cursor);
// The characters from the second up to the one before the first "]"
// ("[windows]" gives "windows"); empty when S holds no "]".
std::string StripBrackets(std::string_view S);
void RemoveBrackets(std::string& Text);
void RemoveSpaces(std::string& S, std::size_t MaxLength = 255);

// "1234567" gives "1,234,567".
std::string InsertThousands(std::string_view Digits);
// The width of Text in the font, the sum of its characters' widths.
int TextPixelWidth(const std::string& Text, const QFont& Font);
// 1, plus the number of "\" when Path is longer than 3 characters.
int PathLevel(std::string_view Path);

// Size of a file in bytes, or -1 when there is none.
std::int64_t GetFileSize(const std::string& FileName);
// The file's date-time value, or 0.
dos::TDateTime FileDateTime(const std::string& FileName);
// Whether an entry exists: its attributes can be read.
bool EntryExists(const std::string& FileName);
// Whether every bit of Attr is set in the file's attributes; false for a
// file that cannot be found.
bool HasAttr(const std::string& FileName, std::uint16_t Attr);

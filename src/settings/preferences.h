#pragma once
#include <cstdint>
#include <string>

class TIniFile;

// The file lists' sort keys and list orders, as the preference record and
// the settings file number them.
enum TSortKey : std::uint8_t { skName, skDate, skType, skSize };
enum TListOrder : std::uint8_t { loDirectoriesFirst, loFilesFirst, loMixed };

// The view and confirmation preferences that many parts of the program read.
class TPreference {
 public:
  TPreference();

  std::uint8_t SortKey;         // a TSortKey
  std::uint8_t ListOrder;       // a TListOrder
  bool SaveOnExit;
  std::string FileMask;         // at most 255 characters
  std::uint16_t FileAttributes; // 1 read-only, 2 hidden, 4 system, 32 archive
  bool ConfirmDelete;
  bool ConfirmCopyMove;
  bool ConfirmReplace;
  bool ShowDetails;
  bool ShowStatusBar;
  bool NewShellVersion;         // computed from the system version, never stored
};

// The one instance, alive as long as the main window.
extern TPreference* Preference;

// The preferences in force: the loaded record, or the defaults when there
// is none (before the main window has made it, after it has gone, and in
// parts used without the main window). What changes preferences writes to
// Preference itself.
const TPreference& Preferences();

// The settings file's fixed records (the file's sequence is header,
// preference records A and B when the save flag is 1, window record, then
// the panels' blocks).
constexpr int kIniFormatVersion = 17;

// Header: Int1 the format version, Int2 the save flag.
void WriteHeaderRecord(TIniFile& ini, bool saveOnExit);
// Reads the header; false when the file is not of this format version.
// saveFlag is true only for the value 1.
bool ReadHeaderRecord(TIniFile& ini, bool& saveFlag);

void WritePreferenceRecords(TIniFile& ini, const TPreference& p);
void ReadPreferenceRecords(TIniFile& ini, TPreference& p);

struct TWindowRecord {
  int Top, Left, Height, Width, ResizerPos;
};
void WriteWindowRecord(TIniFile& ini, const TWindowRecord& w);
TWindowRecord ReadWindowRecord(TIniFile& ini);

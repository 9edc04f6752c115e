/*
 * Holds the view and confirmation preferences and converts them to and from settings records. Each
 * writer fills the shared buffer IniRec and then calls WriteRec, and each reader calls ReadRec
 * first, so records must be read in the order they were written. Enumerations are stored one
 * higher than their value, and flags as 0 or 1.
 */
#include "settings/preferences.h"

#include "platform/win/system_info.h"
#include "settings/ini_file.h"

TPreference* Preference = nullptr;

const TPreference& Preferences() {
  static const TPreference defaults;
  return Preference ? *Preference : defaults;
}

TPreference::TPreference() {
  ShowDetails = false;
  SortKey = skName;
  ListOrder = loDirectoriesFirst;
  SaveOnExit = true;
  FileMask = "*.*";
  FileAttributes = 33;
  ConfirmDelete = true;
  ConfirmCopyMove = true;
  ConfirmReplace = true;
  ShowStatusBar = true;
  const std::uint32_t version = win::GetVersion();
  const int major = int(version & 0xFF), minor = int(version >> 8 & 0xFF);
  // The low byte is the major version and the next one the minor: 0x5F03 gives 3 and 95, so true,
  // while 0x0A03 gives 3 and 10, so false.
  NewShellVersion = major == 3 && minor > 15;
}

void WriteHeaderRecord(TIniFile& ini, bool saveOnExit) {
  ini.IniRec.Int1 = kIniFormatVersion;
  ini.IniRec.Int2 = saveOnExit ? 1 : 0;
  // Only Int1 and Int2 are set; the other fields go out with whatever the buffer last held.
  ini.WriteRec();
}

bool ReadHeaderRecord(TIniFile& ini, bool& saveFlag) {
  ini.ReadRec();
  saveFlag = ini.IniRec.Int2 == 1;
  return ini.IniRec.Int1 == kIniFormatVersion;
}

void WritePreferenceRecords(TIniFile& ini, const TPreference& p) {
  TIniRec& r = ini.IniRec;
  r.Int1 = p.SortKey + 1;
  r.Int2 = p.ListOrder + 1;
  r.Int3 = p.SaveOnExit ? 1 : 0;
  r.Int4 = p.FileAttributes;
  r.Int5 = p.ShowDetails ? 1 : 0;
  r.Str2 = p.FileMask;
  ini.WriteRec();
  // Record B reuses the buffer: its Int5 and Str2 repeat record A's.
  r.Int1 = p.ConfirmDelete ? 1 : 0;
  r.Int2 = p.ConfirmCopyMove ? 1 : 0;
  r.Int3 = p.ConfirmReplace ? 1 : 0;
  r.Int4 = p.ShowStatusBar ? 1 : 0;
  ini.WriteRec();
}

void ReadPreferenceRecords(TIniFile& ini, TPreference& p) {
  ini.ReadRec();
  const TIniRec& r = ini.IniRec;
  // Stored values 1 to 4 become keys 0 to 3; any other number leaves the key p already had.
  if (r.Int1 >= 1 && r.Int1 <= skSize + 1) p.SortKey = std::uint8_t(r.Int1 - 1);
  if (r.Int2 >= 1 && r.Int2 <= loMixed + 1) p.ListOrder = std::uint8_t(r.Int2 - 1);
  p.SaveOnExit = r.Int3 != 0;
  p.FileAttributes = std::uint16_t(std::int16_t(r.Int4));
  p.ShowDetails = r.Int5 != 0;
  p.FileMask = r.Str2.str();
  ini.ReadRec();
  p.ConfirmDelete = r.Int1 != 0;
  p.ConfirmCopyMove = r.Int2 != 0;
  p.ConfirmReplace = r.Int3 != 0;
  p.ShowStatusBar = r.Int4 != 0;
}

void WriteWindowRecord(TIniFile& ini, const TWindowRecord& w) {
  TIniRec& r = ini.IniRec;
  r.Int1 = w.Top;
  r.Int2 = w.Left;
  r.Int3 = w.Height;
  r.Int4 = w.Width;
  r.Int5 = w.ResizerPos;
  ini.WriteRec();
}

TWindowRecord ReadWindowRecord(TIniFile& ini) {
  ini.ReadRec();
  const TIniRec& r = ini.IniRec;
  return {r.Int1, r.Int2, r.Int3, r.Int4, r.Int5};
}

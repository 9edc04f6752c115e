/*
 * Checks the defaults of TPreference, the accessor that falls back to them, and the rules for
 * reading the header and preference records. Raw values go into a file through TIniFile and come
 * back through the readers under test, so out-of-range values are covered too. The reported
 * version and the Preference pointer are global, so the tests that change them set them back
 * before ending.
 */
#include "settings/preferences.h"

#include <gtest/gtest.h>

#include "platform/win/system_info.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace {

TEST(Preference, DefaultsAndTheNewerShellFlag) {
  win::SetReportedVersion(3, 10);
  TPreference p;
  EXPECT_EQ(p.SortKey, 0);
  EXPECT_EQ(p.ListOrder, 0);
  EXPECT_TRUE(p.SaveOnExit);
  EXPECT_EQ(p.FileMask, "*.*");
  EXPECT_EQ(p.FileAttributes, 33);
  EXPECT_TRUE(p.ConfirmDelete && p.ConfirmCopyMove && p.ConfirmReplace && p.ShowStatusBar);
  EXPECT_FALSE(p.ShowDetails);
  EXPECT_FALSE(p.NewShellVersion);
  // The flag is worked out while the object is constructed, so the version has to be reported
  // first.
  win::SetReportedVersion(3, 95);
  EXPECT_TRUE(TPreference().NewShellVersion);
  win::SetReportedVersion(4, 95);
  EXPECT_FALSE(TPreference().NewShellVersion) << "only major version 3 counts";
  win::SetReportedVersion(3, 10);
}

TEST(Preference, TheAccessorGivesTheRecordOrTheDefaultsWithoutOne) {
  ASSERT_EQ(Preference, nullptr);
  EXPECT_EQ(Preferences().FileMask, "*.*");
  EXPECT_TRUE(Preferences().ConfirmReplace);
  TPreference loaded;
  loaded.FileMask = "*.txt";
  loaded.ConfirmReplace = false;
  Preference = &loaded;
  EXPECT_EQ(&Preferences(), &loaded);
  EXPECT_FALSE(Preferences().ConfirmReplace);
  // The pointer does not own loaded, which dies with this test, so it must be cleared here.
  Preference = nullptr;
  EXPECT_EQ(Preferences().FileMask, "*.*") << "the defaults are not changed by a record";
}

// Writes record A with the given sort and list-order values (and a B
// record) and reads them into fresh defaults.
TPreference ReadBack(int sortField, int orderField) {
  hvtest::TempDir dir;
  const std::string name = dir / "holmvale.ini";
  {
    TIniFile ini(name);
    ini.OpenWrite();
    ini.IniRec.Int1 = sortField;
    ini.IniRec.Int2 = orderField;
    ini.IniRec.Int3 = 0;
    ini.IniRec.Int4 = 35;
    ini.IniRec.Int5 = 7;
    ini.IniRec.Str2 = "*.c";
    ini.WriteRec();
    // Record B holds four switches in this order: confirm delete, confirm copy or move, confirm
    // replace, status bar.
    ini.IniRec.Int1 = 0;
    ini.IniRec.Int2 = 1;
    ini.IniRec.Int3 = 0;
    ini.IniRec.Int4 = 0;
    ini.WriteRec();
    ini.CloseFile();
  }
  TIniFile ini(name);
  ini.OpenRead();
  TPreference p;
  ReadPreferenceRecords(ini, p);
  ini.CloseFile();
  return p;
}

TEST(Preference, ReadingRulesOfRecordsAAndB) {
  // Stored values are one-based: sort 4 reads as 3 and order 3 as 2. Outside 1 to 4 for the sort
  // and 1 to 3 for the order, the result is 0.
  const struct {
    int sortField, orderField, sortKey, listOrder;
  } table[] = {{1, 1, 0, 0}, {4, 3, 3, 2}, {0, 4, 0, 0}, {5, 0, 0, 0}, {-1, 2, 0, 1}};
  for (const auto& row : table) {
    const TPreference p = ReadBack(row.sortField, row.orderField);
    EXPECT_EQ(p.SortKey, row.sortKey) << row.sortField;
    EXPECT_EQ(p.ListOrder, row.listOrder) << row.orderField;
  }
  const TPreference p = ReadBack(2, 2);
  EXPECT_FALSE(p.SaveOnExit);
  EXPECT_EQ(p.FileAttributes, 35);
  EXPECT_TRUE(p.ShowDetails) << "any non-zero value is true";
  EXPECT_EQ(p.FileMask, "*.c");
  EXPECT_FALSE(p.ConfirmDelete);
  EXPECT_TRUE(p.ConfirmCopyMove);
  EXPECT_FALSE(p.ConfirmReplace);
  EXPECT_FALSE(p.ShowStatusBar);
}

TEST(Preference, HeaderAcceptsOnlyVersion17AndSaveFlag1) {
  // The flag is stored even when the version is refused, as in the row with 16 and 1, and a flag
  // of 2 does not count as set.
  const struct {
    int version, flag;
    bool accepted, saveFlag;
  } table[] = {{17, 1, true, true}, {17, 0, true, false}, {17, 2, true, false}, {16, 1, false, true}, {0, 0, false, false}};
  for (const auto& row : table) {
    hvtest::TempDir dir;
    TIniFile ini(dir / "h.ini");
    ini.OpenWrite();
    ini.IniRec.Int1 = row.version;
    ini.IniRec.Int2 = row.flag;
    ini.WriteRec();
    ini.CloseFile();
    ini.OpenRead();
    // Starting from the opposite value proves that the reader assigns the flag.
    bool saveFlag = !row.saveFlag;
    EXPECT_EQ(ReadHeaderRecord(ini, saveFlag), row.accepted) << row.version;
    EXPECT_EQ(saveFlag, row.saveFlag) << row.flag;
    ini.CloseFile();
  }
}

}  // namespace

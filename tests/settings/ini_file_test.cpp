/*
 * Pins down the settings file byte by byte and state by state. A TIniFile holds one record,
 * IniRec, which WriteRec puts out whole and ReadRec replaces, so a field not set again carries its
 * old value into the next record. The tests write through that buffer, then compare the bytes with
 * LayoutBuilder's or reopen the file and read them back. Others make calls in the wrong state,
 * meet files that cannot be used or leave a write unfinished, and check that the state and the old
 * file survive.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <cstring>
#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/drive_table.h"
#include "platform/win/system_info.h"
#include "settings/preferences.h"
#include "support/ends_without_blocking.h"
#include "support/temp_dir.h"

namespace {

// The expected file, built straight from the record layout: one 526-byte
// buffer reused from record to record, fields put at their offsets.
class LayoutBuilder {
 public:
  // The buffer is cleared just once, so bytes that no field reaches, such as byte 0, are expected
  // as zero.
  LayoutBuilder() { std::memset(buf_, 0, sizeof buf_); }
  // Low byte first, in two's complement: -20 becomes EC FF at the offset and the byte after it.
  LayoutBuilder& Int(int offset, int value) {
    buf_[offset] = char(value & 0xFF);
    buf_[offset + 1] = char((value >> 8) & 0xFF);
    return *this;
  }
  // A length byte and 255 bytes of text. Clearing the text area first keeps a longer earlier
  // string from showing behind a shorter one; s must not exceed 255 bytes.
  LayoutBuilder& Str(int offset, const std::string& s) {
    buf_[offset] = char(s.size());
    std::memset(buf_ + offset + 1, 0, 255);
    std::memcpy(buf_ + offset + 1, s.data(), s.size());
    return *this;
  }
  // Text starts where Int1 does and covers 523 bytes, the last being the closing zero, so s holds
  // at most 522. It overwrites the fields there, up to the low byte of Int6.
  LayoutBuilder& Chunk(const std::string& s) {
    std::memset(buf_ + 1, 0, 523);
    std::memcpy(buf_ + 1, s.data(), s.size());
    return *this;
  }
  // Nothing is cleared after a record, so the next one inherits every byte it does not set, just
  // as IniRec does.
  LayoutBuilder& Emit() {
    file_.append(buf_, sizeof buf_);
    return *this;
  }
  const std::string& File() const { return file_; }

 private:
  char buf_[526];
  std::string file_;
};

// Each string takes 256 bytes, so 11 + 256 = 267 and 267 + 256 = 523; the integers are two bytes
// wide.
enum { kInt1 = 1, kInt2 = 3, kInt3 = 5, kInt4 = 7, kInt5 = 9, kStr1 = 11, kStr2 = 267, kInt6 = 523 };

class IniFileTest : public ::testing::Test {
 protected:
  std::string Name() const { return dir_ / "holmvale.ini"; }
  hvtest::TempDir dir_;
};

TEST_F(IniFileTest, WritesTheRecordLayoutByteForByte) {
  TPreference p;
  p.SortKey = 2;
  p.ListOrder = 1;
  p.FileAttributes = 0x27;
  p.ShowDetails = true;
  p.FileMask = "*.txt *.doc";
  p.ConfirmCopyMove = false;
  p.ShowStatusBar = false;
  const std::string selection(523, 'x');

  TIniFile ini(Name());
  ini.OpenWrite();
  WriteHeaderRecord(ini, true);
  WritePreferenceRecords(ini, p);
  WriteWindowRecord(ini, {-20, 300, 480, 640, 59});
  ini.IniRec.Int1 = 0;  // an empty shelf's header
  ini.IniRec.Int2 = 0;
  ini.WriteRec();
  ini.IniRec.Int1 = 3;
  // The stored size counts the closing zero: 523 + 1 = 524.
  ini.IniRec.Int3 = int(selection.size()) + 1;
  ini.IniRec.Int4 = ChunkCount(selection.size());
  ini.IniRec.Str1 = "C:\\home\\";
  ini.IniRec.Int6 = 1;
  ini.WriteRec();
  WriteTextChunks(ini, selection);
  ini.CloseFile();

  LayoutBuilder b;
  b.Int(kInt1, 17).Int(kInt2, 1).Emit();
  b.Int(kInt1, 3).Int(kInt2, 2).Int(kInt3, 1).Int(kInt4, 0x27).Int(kInt5, 1).Str(kStr2, "*.txt *.doc").Emit();
  b.Int(kInt1, 1).Int(kInt2, 0).Int(kInt3, 1).Int(kInt4, 0).Emit();  // B keeps A's Int5 and Str2
  b.Int(kInt1, -20).Int(kInt2, 300).Int(kInt3, 480).Int(kInt4, 640).Int(kInt5, 59).Emit();
  b.Int(kInt1, 0).Int(kInt2, 0).Emit();
  // Int2 is still 0 from the empty shelf, Int5 still 59 from the window record and Str2 still the
  // file mask.
  b.Int(kInt1, 3).Int(kInt3, 524).Int(kInt4, 2).Str(kStr1, "C:\\home\\").Int(kInt6, 1).Emit();
  b.Chunk(std::string(522, 'x')).Emit().Chunk("x").Emit();
  EXPECT_EQ(hvtest::ReadFile(Name()), b.File());
}

TEST_F(IniFileTest, TextsSplitIntoChunksOf522) {
  // The count is length / 522, rounded down, plus 1: 521 gives 1, while 522 gives 2, because the
  // closing zero no longer fits and needs a chunk of its own.
  const struct {
    std::size_t length;
    int chunks;
  } table[] = {{0, 1}, {1, 1}, {521, 1}, {522, 2}, {523, 2}, {1044, 3}, {2000, 4}};
  for (const auto& row : table) {
    std::string text;
    for (std::size_t i = 0; i < row.length; ++i) text += char('a' + i % 26);
    EXPECT_EQ(ChunkCount(text.size()), row.chunks) << row.length;
    {
      TIniFile ini(Name());
      ini.OpenWrite();
      WriteTextChunks(ini, text);
      ini.CloseFile();
    }
    EXPECT_EQ(std::filesystem::file_size(Name()), std::uintmax_t(row.chunks) * 526) << row.length;
    TIniFile ini(Name());
    ini.OpenRead();
    EXPECT_EQ(ReadTextChunks(ini, int(text.size()) + 1, row.chunks), text) << row.length;
    ini.CloseFile();
  }
}

TEST_F(IniFileTest, ReaderNeverStoresMoreThanItAllocated) {
  {
    TIniFile ini(Name());
    ini.OpenWrite();
    WriteTextChunks(ini, std::string(600, 'q'));
    ini.CloseFile();
  }
  TIniFile ini(Name());
  ini.OpenRead();
  // A size of 11 leaves room for 10 characters and the zero, although the two chunks hold 600.
  EXPECT_EQ(ReadTextChunks(ini, 11, 2), std::string(10, 'q'));
}

TEST_F(IniFileTest, MisuseIsReportedAndChangesNothing) {
  TIniFile ini(Name());
  std::vector<std::string> reported;
  // Reads, writes and assignments made in the wrong state go to this handler and return without
  // throwing.
  ini.OnMisuse = [&](const std::string& text) { reported.push_back(text); };
  EXPECT_EQ(ini.State(), isAssigned);

  ini.AssignName();
  ini.IniRec.Int1 = 42;
  ini.ReadRec();
  ini.WriteRec();
  EXPECT_EQ(reported, (std::vector<std::string>{"INI File Not Closed: Cannot Assign",
                                                "INI File Not ReadOpened: Cannot Read",
                                                "INI File Not WriteOpened: Cannot Write"}));
  EXPECT_EQ(ini.IniRec.Int1, 42);
  EXPECT_EQ(ini.State(), isAssigned);
  EXPECT_FALSE(std::filesystem::exists(Name()));

  // Closing a file that was never opened is the run time's error; the state stays.
  try {
    ini.CloseFile();
    FAIL() << "closing an unopened file must fail";
  } catch (const dos::EInOutError& e) {
    // 103 is the run time's code for a file that is not open.
    EXPECT_EQ(e.ErrorCode, 103);
  }
  EXPECT_EQ(ini.State(), isAssigned);
}

TEST_F(IniFileTest, ReadAfterCloseKeepsThePreviousRecord) {
  {
    TIniFile ini(Name());
    ini.OpenWrite();
    ini.IniRec.Int1 = 7;
    ini.WriteRec();
    ini.CloseFile();
  }
  TIniFile ini(Name());
  std::vector<std::string> reported;
  ini.OnMisuse = [&](const std::string& text) { reported.push_back(text); };
  ini.OpenRead();
  ini.ReadRec();
  ini.CloseFile();
  EXPECT_EQ(ini.State(), isClosed);
  ini.CloseFile();  // closed: nothing happens
  ini.ReadRec();
  // A single report: the second close adds none, and the refused read leaves Int1 at 7.
  EXPECT_EQ(reported, std::vector<std::string>{"INI File Not ReadOpened: Cannot Read"});
  EXPECT_EQ(ini.IniRec.Int1, 7);
}

TEST_F(IniFileTest, FileErrorsAreRaisedAsInputOutputErrors) {
  TIniFile missing(Name());
  try {
    missing.OpenRead();
    FAIL();
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  EXPECT_EQ(missing.State(), isAssigned);

  // One whole record and 100 bytes of a second, so the first read succeeds and the next fails.
  dir_.WriteFile("holmvale.ini", std::string(526 + 100, '\1'));
  TIniFile ini(Name());
  ini.OpenRead();
  ini.ReadRec();
  try {
    ini.ReadRec();
    FAIL() << "a partial record is beyond the end";
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
    EXPECT_EQ(e.ErrorCode, 100);
  }
  // A failed read does not close the file, so CloseFile is still valid.
  EXPECT_EQ(ini.State(), isReadOpened);
  ini.CloseFile();
}

TEST_F(IniFileTest, AFailedOrUnfinishedWriteKeepsTheLastSettings) {
  dir_.WriteFile("holmvale.ini", "previous");
  {
    TIniFile ini(Name());
    ini.OpenWrite();
    ini.WriteRec();
    EXPECT_EQ(hvtest::ReadFile(Name()), "previous") << "the old file stays until the new one is complete";
  }  // destroyed without closing, as after a failure
  EXPECT_EQ(hvtest::ReadFile(Name()), "previous");
  EXPECT_EQ(hvtest::SortedNames(dir_.Path()), std::vector<std::string>{"holmvale.ini"}) << "no scratch file left";

  // The directory stays writable, so the refusal must come from the mode of the old file itself.
  std::filesystem::permissions(Name(), std::filesystem::perms::owner_read);
  TIniFile ini(Name());
  try {
    ini.OpenWrite();
    FAIL() << "a read-only settings file is not replaced";
  } catch (const dos::EInOutError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_EQ(ini.State(), isAssigned);
  EXPECT_EQ(hvtest::ReadFile(Name()), "previous");
}

TEST_F(IniFileTest, LivesBesideTheProgramOrInTheConfigDirectory) {
  win::SetProgramDirectory(dir_.Path());
  EXPECT_EQ(TIniFile::DefaultFileName(), dir_ / "holmvale.ini");
  const std::string inConfig = std::string(std::getenv("XDG_CONFIG_HOME")) + "/holmvale/holmvale.ini";
  win::SetProgramDirectory(dir_ / "no-such-directory");
  EXPECT_EQ(TIniFile::DefaultFileName(), inConfig);
  // A writable bin/ of an installed prefix is still the system's.
  dir_.WriteFile("usr/share/holmvale/Holmvale.hlp", "");
  dir_.WriteFile("usr/bin/holmvale", "");
  win::SetProgramDirectory(dir_ / "usr/bin");
  EXPECT_EQ(TIniFile::DefaultFileName(), inConfig);
  // The program directory outlives the fixture, so it is reset before the temporary directory
  // goes.
  win::SetProgramDirectory("");
}

// A fifo in a settings file's place is never opened: the start does not
// wait for a writer that never comes.
TEST_F(IniFileTest, AFifoInTheSettingsFilesPlaceDoesNotBlock) {
  ASSERT_EQ(::mkfifo(Name().c_str(), 0644), 0);
  TIniFile ini(Name());
  int code = 0;
  EXPECT_TRUE(hvtest::EndsWithoutBlocking(
      [&] {
        try {
          ini.OpenRead();
        } catch (const dos::EInOutError& e) {
          code = e.ErrorCode;
        }
      },
      Name()));
  EXPECT_EQ(code, dos::deAccessDenied);
  EXPECT_NE(ini.State(), isReadOpened);
  // Nor is one in the place of the new file written beside it.
  const std::string other = dir_ / "other.ini";
  ASSERT_EQ(::mkfifo((other + ".new").c_str(), 0644), 0);
  TIniFile writer(other);
  EXPECT_TRUE(hvtest::EndsWithoutBlocking(
      [&] {
        writer.OpenWrite();
        writer.IniRec = {};
        writer.WriteRec();
        writer.CloseFile();
      },
      other + ".new"));
  // One full record in an ordinary file shows that the fifo named other.ini.new did not end up in
  // its place.
  EXPECT_EQ(hvtest::ReadFile(other).size(), 526u);

  // The drive table is a settings file too.
  hvtest::TempDir config;
  ASSERT_EQ(::mkfifo((config / "drives.conf").c_str(), 0644), 0);
  EXPECT_TRUE(hvtest::EndsWithoutBlocking([&] { dos::DriveTable::Load(config.Path()); }, config / "drives.conf"));
}

}  // namespace

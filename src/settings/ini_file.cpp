#include "settings/ini_file.h"

#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/win/program_files.h"
#include "platform/win/system_info.h"

namespace {
constexpr const char* kIniName = "holmvale.ini";
}  // namespace

std::string TIniFile::DefaultFileName() {
  std::string dir = win::ProgramDirectory();
  // An installed program's directory is the system's (/usr/bin): nothing of
  // one user's goes there, even for a user who may write to it.
  if (win::RunsFromInstalledPrefix() || !dos::HostDirectoryWritable(dir)) {
    dir = dos::PlatformConfigDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
  }
  return dir + "/" + kIniName;
}

TIniFile::TIniFile() : TIniFile(DefaultFileName()) {}

TIniFile::TIniFile(std::string fileName) : FileName(std::move(fileName)) {
  IniState = isClosed;
  AssignName();
}

TIniFile::~TIniFile() = default;

void TIniFile::Misused(const char* text) {
  if (OnMisuse) OnMisuse(text);
}

void TIniFile::AssignName() {
  if (IniState != isClosed) {
    Misused("INI File Not Closed: Cannot Assign");
    return;
  }
  IniState = isAssigned;
}

void TIniFile::OpenRead() {
  if (IniState == isReadOpened || IniState == isWriteOpened) {
    Misused("INI File Not Closed: Cannot Assign");
    return;
  }
  if (IniState == isClosed) AssignName();
  // Opened without waiting, so a fifo in the file's place cannot block the
  // start; only a regular file is read.
  if (const int error = reader_.OpenRegular(FileName)) dos::RaiseFromErrno(error);
  IniState = isReadOpened;
}

void TIniFile::OpenWrite() {
  if (IniState == isReadOpened || IniState == isWriteOpened) {
    Misused("INI File Not Closed: Cannot Assign");
    return;
  }
  if (IniState == isClosed) AssignName();
  // A settings file the user made read-only stays as it is.
  const dos::HostFileInfo old = dos::QueryHostFile(FileName);
  if (old.kind != dos::HostFileKind::Missing && (old.kind != dos::HostFileKind::Regular || !old.ownerWritable))
    dos::RaiseInOutError(dos::deAccessDenied);
  if (const int error = writer_.Begin(FileName)) dos::RaiseFromErrno(error);
  IniState = isWriteOpened;
}

void TIniFile::ReadRec() {
  if (IniState != isReadOpened) {
    Misused("INI File Not ReadOpened: Cannot Read");
    return;
  }
  TIniRec rec;
  // A partial record at the end is as far beyond the end as no record.
  if (const int result = reader_.ReadExactly(rec.Bytes(), sizeof rec)) {
    if (result == dos::HostFile::kEndOfFile) dos::RaiseInOutError(dos::deReadBeyondEnd);
    dos::RaiseFromErrno(result);
  }
  IniRec = rec;
}

void TIniFile::WriteRec() {
  if (IniState != isWriteOpened) {
    Misused("INI File Not WriteOpened: Cannot Write");
    return;
  }
  if (const int error = writer_.Write(IniRec.Bytes(), sizeof IniRec)) dos::RaiseFromErrno(error);
}

void TIniFile::CloseFile() {
  if (IniState == isClosed) return;
  // Closing a file that was never opened fails as the run time's Close does.
  if (IniState == isAssigned) dos::RaiseInOutError(dos::deFileNotOpen);
  const bool writing = IniState == isWriteOpened;
  IniState = isClosed;
  if (!writing) {
    reader_.Close();
    return;
  }
  if (const int error = writer_.Commit()) dos::RaiseFromErrno(error);
}

int ChunkCount(std::size_t textLength) { return int(textLength / TIniRec::kChunkChars + 1); }

void WriteTextChunks(TIniFile& ini, std::string_view text) {
  const int chunks = ChunkCount(text.size());
  for (int k = 0; k < chunks; ++k) {
    const std::size_t from = std::size_t(k) * TIniRec::kChunkChars;
    ini.IniRec.SetChunk(from < text.size() ? text.substr(from) : std::string_view());
    ini.WriteRec();
  }
}

std::string ReadTextChunks(TIniFile& ini, int allocated, int chunks) {
  std::string text;
  const std::size_t limit = allocated > 0 ? std::size_t(allocated - 1) : 0;
  for (int k = 0; k < chunks; ++k) {
    ini.ReadRec();
    const std::string part = ini.IniRec.ChunkText();
    if (text.size() < limit) text.append(part, 0, limit - text.size());
  }
  return text;
}

#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/host_file.h"
#include "settings/ini_record.h"

enum TIniState : std::uint8_t { isClosed, isAssigned, isReadOpened, isWriteOpened };

// The settings file "holmvale.ini": fixed 526-byte records read and written
// through one buffer, IniRec, with a small open/closed state machine.
// Misuse of the state machine changes nothing and is reported to OnMisuse
// (the main window shows it as a warning); failures
// of the file itself raise dos::EInOutError after the state has been left as
// it was before the failed step.
class TIniFile {
 public:
  // FileName := the program's directory + "holmvale.ini" (the platform
  // config directory when the program's directory is not writable or is
  // the system's, the program running from an installed prefix); then
  // AssignName, so the object starts Assigned.
  TIniFile();
  // The same, for a file of the caller's choosing.
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile();

  virtual void AssignName();
  virtual void WriteRec();
  virtual void ReadRec();
  virtual void OpenWrite();
  virtual void OpenRead();
  virtual void CloseFile();
  const std::string& GetFileName() const { return FileName; }
  TIniState State() const { return IniState; }

  TIniRec IniRec{};

  // Told the text of each misuse of the state machine ("INI File Not
  // Closed: Cannot Assign"...); the owner shows it.
  std::function<void(const std::string& text)> OnMisuse;

  // The settings file's default place (see the constructor).
  static std::string DefaultFileName();

 protected:
  std::string FileName;
  TIniState IniState = isClosed;

 private:
  void Misused(const char* text);

  dos::HostFile reader_;
  // Written records go to a new file beside the old one, which replaces it
  // only when the whole file has been closed without error, so a failed or
  // interrupted write never destroys the settings of the last run.
  dos::HostReplacement writer_;
};

// Text in chunk records: a text of n characters is n div 522 + 1 chunks.
int ChunkCount(std::size_t textLength);
void WriteTextChunks(TIniFile& ini, std::string_view text);
// Reads `chunks` chunk records and joins their texts, keeping at most
// allocated - 1 characters (the reader's allocation of n + 1 bytes).
std::string ReadTextChunks(TIniFile& ini, int allocated, int chunks);

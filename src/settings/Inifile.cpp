/*
 * Stores settings as a run of fixed-size records, each passing through the one buffer IniRec.
 * IniState orders the calls: a file is assigned, opened for reading or for writing, used record by
 * record, then closed; an open, read or write made in the wrong state warns and returns. Written
 * records collect in a second file, which CloseFile renames over the real one, so the old settings
 * stay in place until then. The chunk functions at the end spread longer texts over several
 * records.
 */
#include "settings/Inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/message_box.h"
#include "platform/win/system_info.h"

namespace {
constexpr const char* kIniName = "holmvale.ini";

void Warn(const char* text) { vcl::MessageDlg(text, vcl::mtWarning, vcl::mbOK, 0); }
}  // namespace

std::string TIniFile::DefaultFileName() {
  std::string dir = win::ProgramDirectory();
  if (::access(dir.c_str(), W_OK) != 0) {
    dir = dos::PlatformConfigDir();
    std::error_code ec;
    // With an error code passed, a failure does not throw here; a directory that is still missing
    // shows up as an error when the file is opened.
    std::filesystem::create_directories(dir, ec);
  }
  return dir + "/" + kIniName;
}

TIniFile::TIniFile() : TIniFile(DefaultFileName()) {}

TIniFile::TIniFile(std::string fileName) : FileName(std::move(fileName)) {
  // AssignName accepts only isClosed, so the state has to be set before the call.
  IniState = isClosed;
  AssignName();
}

TIniFile::~TIniFile() {
  if (fd_ >= 0) ::close(fd_);
  // An object destroyed in the middle of writing drops its new file; only CloseFile makes written
  // records take effect.
  if (!tempName_.empty()) ::unlink(tempName_.c_str());
}

void TIniFile::AssignName() {
  if (IniState != isClosed) {
    Warn("INI File Not Closed: Cannot Assign");
    return;
  }
  IniState = isAssigned;
}

void TIniFile::OpenRead() {
  if (IniState == isReadOpened || IniState == isWriteOpened) {
    Warn("INI File Not Closed: Cannot Assign");
    return;
  }
  if (IniState == isClosed) AssignName();
  // Opened without waiting, so a fifo in the file's place cannot block the
  // start; only a regular file is read.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) dos::RaiseFromErrno(errno);
  struct stat st;
  // Checks the descriptor rather than the name, so the answer is about the file that was really
  // opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    dos::RaiseInOutError(dos::deAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Set only after every check has passed, so a failed open leaves the state at isAssigned and
  // OpenRead can be called again.
  fd_ = fd;
  IniState = isReadOpened;
}

void TIniFile::OpenWrite() {
  if (IniState == isReadOpened || IniState == isWriteOpened) {
    Warn("INI File Not Closed: Cannot Assign");
    return;
  }
  if (IniState == isClosed) AssignName();
  // A settings file the user made read-only stays as it is.
  struct stat st;
  if (::stat(FileName.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)))
    dos::RaiseInOutError(dos::deAccessDenied);
  // The new file is always made afresh: whatever a previous run left
  // under its name (a file, or a fifo that would block) goes first.
  const std::string temp = FileName + ".new";
  ::unlink(temp.c_str());
  // O_EXCL makes the open fail if the name has come back since the unlink, instead of writing into
  // a file made by something else.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) dos::RaiseFromErrno(errno);
  fd_ = fd;
  tempName_ = temp;
  IniState = isWriteOpened;
}

void TIniFile::ReadRec() {
  if (IniState != isReadOpened) {
    Warn("INI File Not ReadOpened: Cannot Read");
    return;
  }
  // Filled apart from IniRec, so a read that fails halfway leaves the caller's buffer as it was.
  TIniRec rec;
  std::size_t got = 0;
  while (got < sizeof rec) {
    // A read may return fewer bytes than asked for: after 200 of 526, the next pass asks for the
    // other 326.
    const ssize_t n = ::read(fd_, rec.Bytes() + got, sizeof rec - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) dos::RaiseFromErrno(errno);
    if (n == 0) {
      // A partial record at the end is as far beyond the end as no record.
      if (got) ::lseek(fd_, -off_t(got), SEEK_CUR);
      dos::RaiseInOutError(dos::deReadBeyondEnd);
    }
    got += std::size_t(n);
  }
  IniRec = rec;
}

void TIniFile::WriteRec() {
  if (IniState != isWriteOpened) {
    Warn("INI File Not WriteOpened: Cannot Write");
    return;
  }
  std::size_t done = 0;
  while (done < sizeof IniRec) {
    const ssize_t n = ::write(fd_, IniRec.Bytes() + done, sizeof IniRec - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      const int err = n < 0 ? errno : ENOSPC;
      // Back to the start of this record, so a repeated WriteRec does not leave a fragment before
      // it.
      if (done) ::lseek(fd_, -off_t(done), SEEK_CUR);
      dos::RaiseFromErrno(err);
    }
    done += std::size_t(n);
  }
}

void TIniFile::CloseFile() {
  if (IniState == isClosed) return;
  // Closing a file that was never opened fails as the run time's Close does.
  if (IniState == isAssigned) dos::RaiseInOutError(dos::deFileNotOpen);
  const bool writing = IniState == isWriteOpened;
  const int fd = fd_;
  // The members are reset before any step that can raise, so the destructor cannot close the
  // descriptor a second time.
  fd_ = -1;
  IniState = isClosed;
  if (!writing) {
    ::close(fd);
    return;
  }
  const std::string temp = std::move(tempName_);
  tempName_.clear();
  // The data is forced to disk before the rename gives it the real name. EINVAL, from a file that
  // does not support syncing, is let pass.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    dos::RaiseFromErrno(err);
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), FileName.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    dos::RaiseFromErrno(err);
  }
}

// An exact multiple gets an extra, empty chunk: 521 characters make 1 chunk, 522 make 2, and an
// empty text still makes 1.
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
    // Every chunk is read even when the text is full, which leaves the file at the record after
    // the text. With allocated 601 the limit is 600: the first full chunk gives 522 characters,
    // the second at most 78.
    if (text.size() < limit) text.append(part, 0, limit - text.size());
  }
  return text;
}

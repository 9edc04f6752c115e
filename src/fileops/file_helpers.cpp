// The helpers of file_helpers.h, without a window system (the text width
// is measured in file_helpers_font.cpp): the file operations, the search
// engine and hvtool use them.
#include "fileops/file_helpers.h"

#include <algorithm>
#include <new>

#include "fileops/transfer_host.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"

namespace {

void WarnNoMemory() {
  TransferHost().Message(std::string("Not enough memory") + "\n" + "Recommend closing the application",
                         vcl::mtWarning, vcl::mbOK);
}

// The search is closed before the result is used, so callers read only what already stands in rec,
// and only when this gives true.
bool FindOne(const std::string& pattern, int attr, dos::TSearchRec& rec) {
  const int r = dos::FindFirst(pattern, attr, rec);
  dos::FindClose(rec);
  return r == 0;
}

}  // namespace

char* SafeGetMem(std::size_t Size) {
  // A size of 0 asks for one byte, so a null pointer means that memory ran out and nothing else.
  char* p = new (std::nothrow) char[Size ? Size : 1];
  if (!p) WarnNoMemory();
  return p;
}

void SafeFreeMem(char* p) { delete[] p; }

std::optional<std::string> SafeStrNew(std::string_view Text) {
  try {
    return std::string(Text);
  } catch (const std::bad_alloc&) {
    WarnNoMemory();
    return std::nullopt;
  }
}

std::string InsertThousands(std::string_view Digits) {
  std::string r;
  const std::size_t n = Digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of 3: in
    // "1234567" before the 2 (6 left) and the 5 (3 left). A "-" would count as a digit, so a sign
    // has to be added afterwards.
    if (i > 0 && (n - i) % 3 == 0) r += ',';
    r += Digits[i];
  }
  return r;
}

int PathLevel(std::string_view Path) {
  // "C:\" is level 1, "C:\WIN" is 2 and "C:\WIN\SYS" is 3.
  if (Path.size() <= 3) return 1;
  return 1 + int(std::count(Path.begin(), Path.end(), '\\'));
}

std::int64_t GetFileSize(const std::string& FileName) {
  dos::TSearchRec rec;
  std::string full;
  try {
    full = dos::ExpandFileName(FileName);
  } catch (const dos::EInOutError&) {
    return -1;
  }
  return FindOne(full, dos::faAnyFile, rec) ? rec.Size : -1;
}

dos::TDateTime FileDateTime(const std::string& FileName) {
  dos::TSearchRec rec;
  if (!FindOne(FileName, dos::faAnyFile, rec) || rec.Time == 0) return 0;
  // Without a nanosecond time the packed DOS time has to do. Otherwise the count is split:
  // 1500000000 becomes 1 second and 500000000 nanoseconds.
  if (rec.MtimeNs == 0) return dos::FileDateToDateTime(rec.Time);
  return dos::DateTimeFromUnix(std::time_t(rec.MtimeNs / 1000000000), rec.MtimeNs % 1000000000);
}

bool EntryExists(const std::string& FileName) { return dos::System().Exists(FileName); }

bool HasAttr(const std::string& FileName, std::uint16_t Attr) {
  try {
    // Comparing with Attr instead of 0 demands all its bits at once: a file with 0x01 fails a test
    // for 0x03.
    return (dos::System().GetAttr(FileName) & Attr) == Attr;
  } catch (const dos::EInOutError&) {
    return false;
  }
}

bool DirectoryExists(const std::string& Path) {
  std::string p = Path;
  // "C:\" becomes "C:", which is answered by the drive's readiness alone, without a search.
  if (!p.empty() && p.back() == '\\') p.pop_back();
  if (p.size() >= 2 && p[1] == ':') {
    if (!DriveReady(dos::DriveIndexOf(p))) return false;
    if (p.size() == 2) return true;
  }
  int attr = 0;
  try {
    attr = dos::System().GetAttr(p);
  } catch (const dos::EInOutError&) {
  }
  dos::TSearchRec rec;
  // The entry's own attributes join the mask because a DOS search leaves out hidden and system
  // entries that the mask does not name. Ordinary files match as well, hence the directory test on
  // the result.
  const int found = dos::FindFirst(p, (attr & dos::faAnyFile) | dos::faDirectory, rec);
  dos::FindClose(rec);
  return found == 0 && (rec.Attr & dos::faDirectory);
}

// A drive is ready when its root can be read now: one status query on a
// host drive, the unit's disk and boot sector on a floppy drive. Listing the
// root to find out would cost as much as the root is large, on every copy.
bool DriveReady(int Drive) {
  if (Drive < 0 || Drive > 25) return false;
  dos::Drive* drive = dos::System().Drives().Find(Drive);
  return drive && drive->Fs().Ready();
}

bool IsCDROMDrive(int Drive) { return dos::System().IsCDROM(Drive); }

void NextName(std::string& Name, std::string_view List, std::size_t& Cursor) {
  if (Cursor >= List.size()) {
    Name.clear();
    Cursor = List.size();
    return;
  }
  const std::size_t space = List.find(' ', Cursor);
  // With "a.txt [sub]" the cursor goes from 0 to 6, then to 11, the end; further calls give an
  // empty name. Two spaces in a row give an empty entry between them.
  if (space == std::string_view::npos) {
    Name.assign(List.substr(Cursor));
    Cursor = List.size();
  } else {
    Name.assign(List.substr(Cursor, space - Cursor));
    Cursor = space + 1;
  }
}

std::string StripBrackets(std::string_view S) {
  const std::size_t close = S.find(']');
  if (close == std::string_view::npos || close < 1) return {};
  return std::string(S.substr(1, close - 1));
}

void RemoveBrackets(std::string& Text) {
  std::erase_if(Text, [](char c) { return c == '[' || c == ']'; });
}

void RemoveSpaces(std::string& S, std::size_t) {
  std::erase(S, ' ');
}

// The helpers of file_helpers.h that need no window system: the existence
// tests for directories and drives and the names-list text helpers. The
// search engine, which hvtool runs without loading Qt, uses them.
#include <algorithm>

#include "fileops/file_helpers.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"

bool DirectoryExists(const std::string& Path) {
  std::string p = Path;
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

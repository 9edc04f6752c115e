#include "fileops/file_helpers.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <new>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

namespace {

void WarnNoMemory() {
  vcl::MessageDlg(std::string("Not enough memory") + "\n" + "Recommend closing the application", vcl::mtWarning,
                  vcl::mbOK, 0);
}

bool FindOne(const std::string& pattern, int attr, dos::TSearchRec& rec) {
  const int r = dos::FindFirst(pattern, attr, rec);
  dos::FindClose(rec);
  return r == 0;
}

}  // namespace

char* SafeGetMem(std::size_t Size) {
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
    if (i > 0 && (n - i) % 3 == 0) r += ',';
    r += Digits[i];
  }
  return r;
}

int TextPixelWidth(const std::string& Text, const QFont& Font) {
  const QFontMetrics metrics(Font);
  int width = 0;
  for (const QChar c : vcl::ToQ(Text)) width += metrics.horizontalAdvance(c);
  return width;
}

int PathLevel(std::string_view Path) {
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
  if (rec.MtimeNs == 0) return dos::FileDateToDateTime(rec.Time);
  return dos::DateTimeFromUnix(std::time_t(rec.MtimeNs / 1000000000), rec.MtimeNs % 1000000000);
}

bool EntryExists(const std::string& FileName) { return dos::System().Exists(FileName); }

bool HasAttr(const std::string& FileName, std::uint16_t Attr) {
  try {
    return (dos::System().GetAttr(FileName) & Attr) == Attr;
  } catch (const dos::EInOutError&) {
    return false;
  }
}

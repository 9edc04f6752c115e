#include "platform/dos/packed_time.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace dos {

PackedDateTime PackParts(const DateTimeParts& p) {
  const std::uint32_t date = std::uint32_t((p.year - 1980) << 9 | p.month << 5 | p.day);
  const std::uint32_t time = std::uint32_t(p.hour << 11 | p.minute << 5 | p.second / 2);
  return date << 16 | time;
}

DateTimeParts UnpackParts(PackedDateTime packed) {
  const std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
  return {int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31),
          int(time >> 11),       int(time >> 5 & 63), int(time & 31) * 2};
}

namespace {

// The local time of t. Directory listings convert one timestamp per entry,
// mostly within a few hours, and localtime_r takes a process-wide lock: the
// broken-down start of the last local hour is kept per thread, and a time
// inside that hour is derived from it. An hour is kept only when its last
// second has the same offset from UTC as its first, so a zone change inside
// it (some zones change at :30 or :45) is never papered over.
bool LocalTime(std::time_t t, std::tm& out) {
  thread_local std::time_t hourStart = -1;
  thread_local std::tm hourTm{};
  thread_local std::string zone;
  const char* tz = std::getenv("TZ");
  const std::string_view currentZone = tz ? tz : "";
  if (hourStart >= 0 && t >= hourStart && t < hourStart + 3600 && currentZone == zone) {
    out = hourTm;
    const int into = int(t - hourStart);
    out.tm_min = into / 60;
    out.tm_sec = into % 60;
    return true;
  }
  if (!localtime_r(&t, &out)) return false;
  if (out.tm_sec < 60) {
    const std::time_t start = t - (out.tm_min * 60 + out.tm_sec), last = start + 3599;
    std::tm startTm{}, lastTm{};
    if (localtime_r(&start, &startTm) && localtime_r(&last, &lastTm) && startTm.tm_gmtoff == out.tm_gmtoff &&
        lastTm.tm_gmtoff == out.tm_gmtoff) {
      hourStart = start;
      hourTm = startTm;
      zone = currentZone;
    }
  }
  return true;
}

}  // namespace

PackedDateTime PackDateTime(std::time_t t) {
  std::tm tm{};
  if (!LocalTime(t, tm) || tm.tm_year + 1900 < 1980) return PackParts({1980, 1, 1, 0, 0, 0});
  if (tm.tm_year + 1900 > 2107) return PackParts({2107, 12, 31, 23, 59, 58});
  return PackParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::time_t UnpackDateTime(PackedDateTime packed) {
  const DateTimeParts p = UnpackParts(packed);
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 ||
      p.second > 59)
    return 0;
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace dos

namespace dos {

TDateTime DateTimeFromUnix(std::time_t t, std::int64_t extraNs) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  // Days from 1899-12-30 to the local calendar date, by the civil-from-days rule.
  const int y = tm.tm_year + 1900 - (tm.tm_mon < 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int m = tm.tm_mon + 1;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + tm.tm_mday - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long daysSinceUnix = long(era) * 146097 + doe - 719468;
  const long days = daysSinceUnix + 25569;  // 1970-01-01 is day 25569
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + double(extraNs) / 1e9;
  return double(days) + seconds / 86400.0;
}

TDateTime FileDateToDateTime(PackedDateTime packed) {
  const std::time_t t = UnpackDateTime(packed);
  return t ? DateTimeFromUnix(t) : 0;
}

}  // namespace dos

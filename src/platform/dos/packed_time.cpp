#include "platform/dos/packed_time.h"

#include <climits>
#include <cstdint>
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

// Days since 1970-01-01 of a civil date and back (the proleptic Gregorian
// rules), so a local time can be had from its UTC offset by arithmetic.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(std::int64_t(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

// The local time of t. Directory listings convert one timestamp per entry,
// and localtime_r takes a process-wide lock, which several listing threads
// would queue on. So the UTC offset of each UTC day is kept per thread, in a
// small table indexed by the day, when the offset is the same at the day's
// first and last second; the local time of any instant of that day is then
// plain arithmetic. A day in which the offset changes (a zone's clock
// change) is never kept: each of its instants goes to the C library.
bool LocalTime(std::time_t t, DateTimeParts& out) {
  struct DayOffset {
    std::int64_t day = INT64_MIN;
    long offset = 0;
  };
  constexpr std::size_t kDays = 4096;
  thread_local DayOffset days[kDays];
  thread_local std::string zone;
  const char* tz = std::getenv("TZ");
  const std::string_view currentZone = tz ? tz : "";
  if (currentZone != zone) {
    for (DayOffset& d : days) d.day = INT64_MIN;
    zone = currentZone;
  }
  const std::int64_t day = (t >= 0 ? t : t - 86399) / 86400;
  DayOffset& slot = days[std::size_t(day) % kDays];
  if (slot.day != day) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return false;
    const std::time_t first = std::time_t(day * 86400), last = first + 86399;
    std::tm firstTm{}, lastTm{};
    if (localtime_r(&first, &firstTm) && localtime_r(&last, &lastTm) && firstTm.tm_gmtoff == lastTm.tm_gmtoff &&
        firstTm.tm_gmtoff == tm.tm_gmtoff && tm.tm_sec < 60) {
      slot.day = day;
      slot.offset = tm.tm_gmtoff;
    } else {
      out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
      return true;
    }
  }
  const std::int64_t local = std::int64_t(t) + slot.offset;
  const std::int64_t localDay = (local >= 0 ? local : local - 86399) / 86400;
  const int secs = int(local - localDay * 86400);
  CivilFromDays(localDay, out.year, out.month, out.day);
  out.hour = secs / 3600;
  out.minute = secs / 60 % 60;
  out.second = secs % 60;
  return true;
}

}  // namespace

PackedDateTime PackDateTime(std::time_t t) {
  DateTimeParts p{};
  if (!LocalTime(t, p) || p.year < 1980) return PackParts({1980, 1, 1, 0, 0, 0});
  if (p.year > 2107) return PackParts({2107, 12, 31, 23, 59, 58});
  return PackParts(p);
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

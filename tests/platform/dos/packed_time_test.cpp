#include "platform/dos/packed_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PackedTime, PacksFieldsAsDosDoes) {
  // 1994-06-15 13:45:30: date (14 << 9 | 6 << 5 | 15), time (13 << 11 | 45 << 5 | 15).
  EXPECT_EQ(dos::PackParts({1994, 6, 15, 13, 45, 30}), (0x1CCFu << 16) | 0x6DAFu);
  const auto p = dos::UnpackParts(0x1CCF6DAF);
  EXPECT_EQ(p.year, 1994);
  EXPECT_EQ(p.second, 30);
}

TEST(PackedTime, RoundTripsAndClampsOutOfRangeTimes) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(dos::UnpackDateTime(dos::PackDateTime(1700000000)), 1700000000);
  EXPECT_EQ(dos::UnpackParts(dos::PackDateTime(0)).year, 1980);
  EXPECT_EQ(dos::UnpackDateTime(0), 0) << "day and month 0 are not a date";
  // 2023-11-14 22:13:20 UTC as the class library's date-time value.
  EXPECT_NEAR(dos::DateTimeFromUnix(1700000000), 45244.92592592, 1e-6);
}

}  // namespace

namespace {

// Local times inside an hour in which the zone changes (Chatham Islands
// move their clocks at 2:45 local time) come out as the C library gives them.
TEST(PackedTime, AnOffsetChangeInsideAnHourIsHonoured) {
  setenv("TZ", "Pacific/Chatham", 1);
  tzset();
  // Summer time there ended at 2023-04-01 14:00 UTC (03:45 local became 02:45).
  const std::time_t change = 1680357600;
  for (std::time_t t = change - 1800; t <= change + 1800; t += 60) {
    std::tm tm{};
    localtime_r(&t, &tm);
    EXPECT_EQ(dos::PackDateTime(t),
              dos::PackParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}))
        << t;
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace

namespace {

// Spread dates in zones with whole-hour, half-hour and 45-minute offsets and
// with clock changes of one hour and of thirty minutes pack as the C
// library's local time gives them, every minute of the day included.
TEST(PackedTime, SpreadDatesInManyZonesMatchTheCLibrary) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
                           "Pacific/Chatham", "America/St_Johns"}) {
    setenv("TZ", zone, 1);
    tzset();
    std::uint64_t x = 88172645463325252ull;  // xorshift: the same instants every run
    for (int i = 0; i < 20000; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      const std::time_t t = std::time_t(315532800 + x % (4102444800ull - 315532800ull));  // 1980..2100
      std::tm tm{};
      localtime_r(&t, &tm);
      if (tm.tm_year + 1900 < 1980) continue;
      ASSERT_EQ(dos::PackDateTime(t),
                dos::PackParts({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}))
          << zone << " " << t;
    }
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace

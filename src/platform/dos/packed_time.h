#pragma once
#include <cstdint>
#include <ctime>

namespace dos {

// DOS packed date and time in one 32-bit value: date in the high word
// (bits 9-15 year - 1980, 5-8 month, 0-4 day), time in the low word
// (bits 11-15 hours, 5-10 minutes, 0-4 seconds / 2), local time.
using PackedDateTime = std::uint32_t;

// Local time of a host timestamp, packed; times before 1980 give 1980-01-01
// 00:00 and times after 2107 give the last representable instant.
PackedDateTime PackDateTime(std::time_t t);
// The host timestamp (local time) of a packed value; 0 for a value that is
// not a valid date.
std::time_t UnpackDateTime(PackedDateTime packed);

struct DateTimeParts {
  int year, month, day, hour, minute, second;
};
PackedDateTime PackParts(const DateTimeParts& p);
DateTimeParts UnpackParts(PackedDateTime packed);

}  // namespace dos

namespace dos {

// The class library's date-time value: days since 1899-12-30 00:00 local
// time, the time of day as the fraction.
using TDateTime = double;
TDateTime DateTimeFromUnix(std::time_t t, std::int64_t extraNs = 0);
TDateTime FileDateToDateTime(PackedDateTime packed);

}  // namespace dos

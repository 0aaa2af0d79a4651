// DOS packed stamps and the local time they stand for, shared by the host
// platforms: DOS holds the years 1980 to 2107, seconds in steps of two.
#pragma once

#include <stdint.h>

namespace platform {

struct LocalTime {
  int year;   // as written, 1980 and so on
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour;
  int minute;
  int second;
};

// Times DOS cannot store are clamped to its first and last stamp.
uint32_t PackDosStamp(const LocalTime& local);
constexpr uint32_t kFirstDosStamp = (0u << 9 | 1u << 5 | 1u) << 16;
constexpr uint32_t kLastDosStamp =
    (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);

// A stored stamp taken field by field, each clamped into its range, so that
// a restored file keeps the year and month that were stored.
LocalTime UnpackDosStamp(uint32_t stamp);

}  // namespace platform

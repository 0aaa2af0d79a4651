/*
 * Converts between a local time in separate fields and the 32-bit DOS stamp, date in the high 16
 * bits and time in the low 16. Packing clamps by year alone and takes the other fields as given;
 * unpacking clamps each field.
 */
#include "platform/host/dos_stamp.h"

namespace platform {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

int AtMost(int value, int high) { return value > high ? high : value; }

int AtLeastOne(int value, int high) { return value < 1 ? 1 : AtMost(value, high); }

// `month` indexes the table, so it must already be 1 to 12.
int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t PackDosStamp(const LocalTime& local) {
  if (local.year < kFirstYear) return kFirstDosStamp;
  if (local.year > kLastYear) return kLastDosStamp;
  const uint32_t date =
      static_cast<uint32_t>((local.year - kFirstYear) << 9 | local.month << 5 | local.day);
  // Halving drops the odd second: 59 is stored as 29 and comes back as 58.
  const uint32_t time =
      static_cast<uint32_t>(local.hour << 11 | local.minute << 5 | local.second / 2);
  return date << 16 | time;
}

LocalTime UnpackDosStamp(uint32_t stamp) {
  LocalTime local;
  local.year = static_cast<int>((stamp >> 25) & 0x7F) + kFirstYear;
  local.month = AtLeastOne(static_cast<int>((stamp >> 21) & 0x0F), 12);
  // The day comes after year and month, which set its limit: 31 in February 1981 becomes 28.
  local.day =
      AtLeastOne(static_cast<int>((stamp >> 16) & 0x1F), DaysInMonth(local.year, local.month));
  local.hour = AtMost(static_cast<int>((stamp >> 11) & 0x1F), 23);
  local.minute = AtMost(static_cast<int>((stamp >> 5) & 0x3F), 59);
  local.second = AtMost(static_cast<int>(stamp & 0x1F) * 2, 58);
  return local;
}

}  // namespace platform

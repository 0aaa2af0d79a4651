/*
 * Converts between system times and DOS stamps through the C library's local time fields, whose
 * years count from 1900 and months from 0.
 */
#include "platform/posix/local_time.h"

#include <string.h>

#include "platform/host/dos_stamp.h"

namespace platform {

uint32_t PackLocalTime(time_t seconds) {
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return seconds < 0 ? kFirstDosStamp : kLastDosStamp;
  return PackDosStamp({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec});
}

time_t UnpackLocalTime(uint32_t stamp) {
  const LocalTime fields = UnpackDosStamp(stamp);
  struct tm local;
  memset(&local, 0, sizeof(local));
  local.tm_year = fields.year - 1900;
  local.tm_mon = fields.month - 1;
  local.tm_mday = fields.day;
  local.tm_hour = fields.hour;
  local.tm_min = fields.minute;
  local.tm_sec = fields.second;
  // Lets mktime work out whether daylight time applies on that date; 0 would claim standard time
  // and could move a summer stamp by an hour.
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace platform

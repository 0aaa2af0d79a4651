/*
 * Converts between Windows' SYSTEMTIME and packed DOS stamps through the shared stamp functions,
 * and looks up a year's time-zone rules.
 */
#include "platform/win32/local_time.h"

#include "platform/host/dos_stamp.h"
#include "platform/win32/calls.h"

namespace platform {

uint32_t PackLocalTime(const SYSTEMTIME& local) {
  return PackDosStamp(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

SYSTEMTIME UnpackLocalTime(uint32_t stamp) {
  const LocalTime fields = UnpackDosStamp(stamp);
  // The weekday and the milliseconds stay zero, as the stamp has neither.
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(fields.year);
  local.wMonth = static_cast<WORD>(fields.month);
  local.wDay = static_cast<WORD>(fields.day);
  local.wHour = static_cast<WORD>(fields.hour);
  local.wMinute = static_cast<WORD>(fields.minute);
  local.wSecond = static_cast<WORD>(fields.second);
  return local;
}

const TIME_ZONE_INFORMATION* ZoneOfYear(WORD year) {
  // One static buffer serves all calls, so a result holds only until the next call.
  static TIME_ZONE_INFORMATION zone;
  return win32Calls.GetTimeZoneInformationForYear(year, nullptr, &zone) ? &zone : nullptr;
}

}  // namespace platform

// Local times of Windows as DOS stamps.
#pragma once

#include <stdint.h>

#include "platform/win32/windows_api.h"

namespace platform {

// A local time as a DOS stamp, clamped to the years DOS holds.
uint32_t PackLocalTime(const SYSTEMTIME& local);

// A DOS stamp as the local time it stands for.
SYSTEMTIME UnpackLocalTime(uint32_t stamp);

// The time-zone rules of `year` where the system keeps them by year (its
// dynamic time-zone data), so that a stamp of 1993 is taken with the
// daylight-saving dates of 1993; else nullptr: the rules of today.
const TIME_ZONE_INFORMATION* ZoneOfYear(WORD year);

}  // namespace platform

// Local times of the POSIX host as DOS stamps, each with its own date's
// daylight offset.
#pragma once

#include <stdint.h>
#include <time.h>

namespace platform {

// A system time as the DOS stamp of its local time; times DOS cannot store
// are clamped to its first and last stamp.
uint32_t PackLocalTime(time_t seconds);

// A DOS stamp as the system time of that local time.
time_t UnpackLocalTime(uint32_t stamp);

}  // namespace platform

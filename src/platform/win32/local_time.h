// Local times of Windows as DOS stamps.
#pragma once

#include <stdint.h>

#include "platform/win32/windows_api.h"

namespace platform {

// A local time as a DOS stamp, clamped to the years DOS holds.
uint32_t PackLocalTime(const SYSTEMTIME& local);

// A DOS stamp as the local time it stands for.
SYSTEMTIME UnpackLocalTime(uint32_t stamp);

}  // namespace platform

// Whole writes to a file or the console.
#pragma once

#include <stdint.h>

#include "platform/win32/windows_api.h"

namespace platform {

// Writes all of `count` bytes unless the system refuses; a full disk is
// DOS's short write (101), whatever else was written before it.
uint16_t WriteAll(HANDLE file, const uint8_t* bytes, uint16_t count, uint16_t* moved);

}  // namespace platform

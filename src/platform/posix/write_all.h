// Whole writes to a file or the console.
#pragma once

#include <stdint.h>

namespace platform {

// Writes all of `count` bytes unless the system refuses; a full disk is
// DOS's short write (101), whatever else was written before it.
uint16_t WriteAll(int fd, const uint8_t* bytes, uint16_t count, uint16_t* moved);

}  // namespace platform

// Whole writes to a file or the console, and whole flushes.
#pragma once

#include <stdint.h>

namespace platform {

// Writes all of `count` bytes unless the system refuses; a full disk is
// DOS's short write (101), whatever else was written before it.
uint16_t WriteAll(int fd, const uint8_t* bytes, uint16_t count, uint16_t* moved);
// fsync, tried again when a signal interrupts it, as a write is: 0, or the
// errno it failed with.
int SyncAll(int fd);

}  // namespace platform

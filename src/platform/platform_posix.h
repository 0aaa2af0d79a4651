// Start-up of the host program on a POSIX system.
#pragma once

#include <stdint.h>
#include <time.h>

namespace platform {

// A system time as the DOS stamp of its local time, with that date's own
// daylight offset; times DOS cannot store are clamped to its first and last
// stamp.
uint32_t PackLocalTime(time_t seconds);

// Sets the handlers of the break and of the signals that end the program,
// before anything else, then takes the host options and the command line.
void StartPosix(int argc, char** argv);

}  // namespace platform

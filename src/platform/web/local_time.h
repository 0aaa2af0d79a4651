// The page's clock: its local time as a DOS stamp, set before each run.
#pragma once

#include <stdint.h>

namespace platform {

// For files written without a stamp set.
uint32_t PageNow();

}  // namespace platform

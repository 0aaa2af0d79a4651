// Exit codes of the program. A run-time I/O error exits with its error
// number; a console break with 255.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace base {

constexpr uint8_t kExitNormal = 0;                        // done, or stopped with a normal answer
constexpr uint8_t kExitCannotWork = 1;                    // the work cannot be done
constexpr uint8_t kExitBreak = platform::kBreakExitCode;  // Ctrl-C or Ctrl-Break

}  // namespace base

// Exit codes of the program.
#pragma once

#include <stdint.h>

namespace app {

constexpr uint8_t kExitNormal = 0;      // done, or stopped with a normal answer
constexpr uint8_t kExitCannotWork = 1;  // the work cannot be done
constexpr uint8_t kExitBreak = 255;     // the user broke the program

}  // namespace app

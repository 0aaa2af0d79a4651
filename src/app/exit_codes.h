// Exit codes of the program and the error numbers it reports on its own.
#pragma once

#include <stdint.h>

namespace app {

constexpr uint8_t kExitNormal = 0;      // done, or stopped with a normal answer
constexpr uint8_t kExitCannotWork = 1;  // the work cannot be done
constexpr uint8_t kExitBreak = 255;     // the user broke the program

constexpr uint16_t kErrorShortRead = 100;
constexpr uint16_t kErrorShortWrite = 101;
constexpr uint16_t kErrorFileNotOpen = 103;

}  // namespace app

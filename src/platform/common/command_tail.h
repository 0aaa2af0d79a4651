// Splits a DOS command tail into arguments: maximal runs of characters whose
// codes are above 20h. There is no quoting.
#pragma once

#include <stdint.h>

namespace platform {

constexpr uint8_t kMaxTailArguments = 64;

struct CommandTail {
  char text[256];
  uint8_t length;
  uint8_t count;
  uint8_t start[kMaxTailArguments];
  uint8_t size[kMaxTailArguments];
};

// Copies up to 255 characters of `tail` and records where each argument lies.
void SplitCommandTail(CommandTail* tail, const char* text, uint16_t length);

// Argument `index` (from 1) and its length; an empty text past the last.
const char* TailArgument(const CommandTail* tail, uint8_t index, uint8_t* length);

// Takes the program's own command tail, the one that ArgumentCount and
// ArgumentText read: every platform hands it over once, at the start.
void TakeCommandTail(const char* text, uint16_t length);

}  // namespace platform

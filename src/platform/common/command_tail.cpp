/*
 * Copies a command tail and indexes its arguments as start and size pairs, so lookups return
 * pointers into the copy, not terminated strings.
 */
#include "platform/common/command_tail.h"

#include "platform/platform.h"

namespace platform {
namespace {

CommandTail programTail;

}  // namespace

void SplitCommandTail(CommandTail* tail, const char* text, uint16_t length) {
  // The cap leaves room for the terminator and lets positions and sizes fit in a byte.
  if (length > 255) length = 255;
  tail->length = static_cast<uint8_t>(length);
  tail->count = 0;
  uint16_t i = 0;
  for (; i < length; ++i) tail->text[i] = text[i];
  tail->text[i] = 0;
  i = 0;
  while (i < length) {
    while (i < length && static_cast<uint8_t>(text[i]) <= 0x20) ++i;
    // Trailing blanks end here, without recording an empty argument.
    if (i == length) break;
    const uint16_t begin = i;
    while (i<length&& static_cast<uint8_t>(text[i])> 0x20) ++i;
    if (tail->count == kMaxTailArguments) break;
    // For " /C A" the starts are 1 and 4, the sizes 2 and 1.
    tail->start[tail->count] = static_cast<uint8_t>(begin);
    tail->size[tail->count] = static_cast<uint8_t>(i - begin);
    ++tail->count;
  }
}

const char* TailArgument(const CommandTail* tail, uint8_t index, uint8_t* length) {
  if (index == 0 || index > tail->count) {
    *length = 0;
    return tail->text;
  }
  *length = tail->size[index - 1];
  return tail->text + tail->start[index - 1];
}

void TakeCommandTail(const char* text, uint16_t length) {
  SplitCommandTail(&programTail, text, length);
}

uint8_t ArgumentCount() { return programTail.count; }

const char* ArgumentText(uint8_t index, uint8_t* length) {
  return TailArgument(&programTail, index, length);
}

}  // namespace platform

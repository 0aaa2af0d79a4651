// Names from outside (an image's directory, the host's file system, the
// command line) made into text for a host program's lines, never terminal
// commands: UTF-8 kept, and every control character (C0 but tab, DEL, C1)
// and every byte that does not decode shown as \xNN.
#pragma once

#include <stdint.h>

namespace platform {

// A line being built, always terminated; from the first character that
// does not fit on, the rest is left off.
struct ShownLine {
  char* text;
  uint32_t size;
  uint32_t used;
  bool full;
};

// Appends `bytes` as they are: the program's own words.
void AppendPlain(ShownLine* line, const char* bytes);

// Appends `name`, meant as UTF-8 (a host name), as text.
void AppendShownName(ShownLine* line, const char* name);

// Decodes one Shift_JIS character (code page 932) of `count` bytes (1 or
// 2) into UTF-8: the length written (up to 4), or 0 when the bytes are not
// a character.
using ShiftJisDecoder = uint8_t (*)(const uint8_t* bytes, uint8_t count, char* utf8);

// Appends `name`, bytes of an image's short names (Shift_JIS, with
// backslashes between them), as text. Without a decoder, each byte past
// ASCII is shown as \xNN.
void AppendShownShortName(ShownLine* line, const char* name, ShiftJisDecoder decode);

}  // namespace platform

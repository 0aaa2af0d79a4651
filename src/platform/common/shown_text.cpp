#include "platform/common/shown_text.h"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Whether `count` more bytes fit; once one does not, none does.
bool Room(ShownLine* line, uint32_t count) {
  if (line->used + count >= line->size) line->full = true;
  return !line->full;
}

void Put(ShownLine* line, char c) {
  if (!Room(line, 1)) return;
  line->text[line->used++] = c;
  line->text[line->used] = 0;
}

void PutEscaped(ShownLine* line, uint8_t byte) {
  if (!Room(line, 4)) return;
  Put(line, '\\');
  Put(line, 'x');
  Put(line, kHexDigits[byte >> 4]);
  Put(line, kHexDigits[byte & 15]);
}

// A one-byte character: as it is, or \xNN for a control character.
void PutAscii(ShownLine* line, uint8_t byte) {
  if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
    PutEscaped(line, byte);
  } else {
    Put(line, static_cast<char>(byte));
  }
}

// A decoded character of `count` UTF-8 bytes: C1 controls as \xNN of their
// code point.
void PutEncoded(ShownLine* line, const uint8_t* bytes, uint8_t count) {
  if (count == 2 && bytes[0] == 0xC2 && bytes[1] < 0xA0) {
    PutEscaped(line, bytes[1]);
    return;
  }
  if (!Room(line, count)) return;
  for (uint8_t i = 0; i < count; ++i) Put(line, static_cast<char>(bytes[i]));
}

// The length of the valid UTF-8 sequence at `p`, 0 when there is none:
// no overlong form, no surrogate, nothing past U+10FFFF.
uint8_t Utf8Length(const uint8_t* p) {
  const uint8_t count = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
  if (count == 0 || p[0] > 0xF4) return 0;
  uint32_t code = p[0] & (0x7F >> count);
  for (uint8_t i = 1; i < count; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  const uint32_t least = count == 2 ? 0x80 : count == 3 ? 0x800 : 0x10000;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= least && code <= 0x10FFFF && !surrogate ? count : 0;
}

bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

void AppendPlain(ShownLine* line, const char* bytes) {
  while (*bytes != 0) Put(line, *bytes++);
}

void AppendShownName(ShownLine* line, const char* name) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  while (*p != 0) {
    if (*p < 0x80) {
      PutAscii(line, *p++);
      continue;
    }
    const uint8_t count = Utf8Length(p);
    if (count == 0) {
      PutEscaped(line, *p++);
      continue;
    }
    PutEncoded(line, p, count);
    p += count;
  }
}

void AppendShownShortName(ShownLine* line, const char* name, ShiftJisDecoder decode) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  while (*p != 0) {
    if (*p < 0x80) {
      PutAscii(line, *p++);
      continue;
    }
    // A lead byte takes the next as its trail; half-width katakana and the
    // rest stand alone.
    const uint8_t size = IsLead(p[0]) && IsTrail(p[1]) ? 2 : 1;
    char utf8[4];
    const uint8_t count = decode != nullptr ? decode(p, size, utf8) : 0;
    if (count == 0) {
      PutEscaped(line, *p++);
      continue;
    }
    PutEncoded(line, reinterpret_cast<const uint8_t*>(utf8), count);
    p += size;
  }
}

}  // namespace platform

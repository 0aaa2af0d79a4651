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

// The length of the valid UTF-8 sequence at `p`, 0 when there is none.
uint8_t Utf8Length(const uint8_t* p) {
  uint8_t count = 0;
  uint32_t least = 0;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    count = 2;
    least = 0x80;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    count = 3;
    least = 0x800;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    count = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  uint32_t code = p[0] & (0x7F >> count);
  for (uint8_t i = 1; i < count; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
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
    // Half-width katakana, one byte each: U+FF61 to U+FF9F.
    if (*p >= 0xA1 && *p <= 0xDF) {
      const uint32_t code = 0xFF61 + (*p - 0xA1);
      const uint8_t utf8[3] = {static_cast<uint8_t>(0xE0 | code >> 12),
                               static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)),
                               static_cast<uint8_t>(0x80 | (code & 0x3F))};
      PutEncoded(line, utf8, 3);
      ++p;
      continue;
    }
    char utf8[4];
    const uint8_t count =
        decode != nullptr && IsLead(p[0]) && IsTrail(p[1]) ? decode(p[0], p[1], utf8) : 0;
    if (count == 0) {
      PutEscaped(line, *p++);
      continue;
    }
    PutEncoded(line, reinterpret_cast<const uint8_t*>(utf8), count);
    p += 2;
  }
}

}  // namespace platform

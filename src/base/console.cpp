#include "base/console.h"

#include "base/runtime_error.h"
#include "platform/platform.h"

namespace base {
namespace {

constexpr char kLineEnd[] = "\r\n";

// Powers of ten for decimal output without 64-bit division, which the 16-bit
// build has no run-time support for.
constexpr uint64_t kPowersOfTen[] = {10000000000000000000ull,
                                     1000000000000000000ull,
                                     100000000000000000ull,
                                     10000000000000000ull,
                                     1000000000000000ull,
                                     100000000000000ull,
                                     10000000000000ull,
                                     1000000000000ull,
                                     100000000000ull,
                                     10000000000ull,
                                     1000000000ull,
                                     100000000ull,
                                     10000000ull,
                                     1000000ull,
                                     100000ull,
                                     10000ull,
                                     1000ull,
                                     100ull,
                                     10ull,
                                     1ull};

}  // namespace

uint16_t TextLength(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void WritePiece(const char* text, uint16_t length) {
  uint16_t code = TakePendingIoCode();
  if (code == 0) code = platform::WriteConsole(text, length);
  CheckIo(code, IoSite::ConsoleWrite);
}

void WritePiece(const char* text) { WritePiece(text, TextLength(text)); }

void WriteLine(const char* text) {
  WritePiece(text);
  WritePiece(kLineEnd);
}

void WriteEmptyLine() { WritePiece(kLineEnd); }

void WriteDecimal(uint64_t value) {
  char digits[20];
  uint16_t count = 0;
  for (uint64_t power : kPowersOfTen) {
    char digit = '0';
    while (value >= power) {
      value -= power;
      ++digit;
    }
    if (digit != '0' || count != 0 || power == 1) digits[count++] = digit;
  }
  WritePiece(digits, count);
}

}  // namespace base

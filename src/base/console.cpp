#include "base/console.h"

#include "base/runtime_error.h"
#include "platform/platform.h"
#include "util/ascii.h"

namespace base {
namespace {

constexpr char kLineEnd[] = "\r\n";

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
  char digits[util::kMaxDecimalDigits + 1];
  WritePiece(digits, util::FormatDecimal(value, digits));
}

}  // namespace base

#include "base/runtime_error.h"

#include "base/console.h"
#include "platform/platform.h"

namespace base {
namespace {

uint16_t pendingIoCode = 0;

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void RunTimeError(uint16_t code, IoSite site, const char* note, const char* more) {
  // Written straight to the platform: the console itself may be what failed.
  char line[] = "Runtime error 000 at 0000:0000.\r\n";
  const uint16_t number = code > 255 ? 255 : code;
  line[14] = static_cast<char>('0' + number / 100);
  line[15] = static_cast<char>('0' + number / 10 % 10);
  line[16] = static_cast<char>('0' + number % 10);
  const uint32_t location = static_cast<uint32_t>(site);
  for (int i = 0; i < 4; ++i) {
    line[21 + i] = kHexDigits[(location >> (28 - 4 * i)) & 0xF];
    line[26 + i] = kHexDigits[(location >> (12 - 4 * i)) & 0xF];
  }
  platform::WriteConsole(line, sizeof(line) - 1);
  if (note != nullptr) {
    platform::WriteConsole(note, TextLength(note));
    platform::WriteConsole(more, TextLength(more));
    platform::WriteConsole(line + sizeof(line) - 3, 2);
  }
  platform::EndProgram(static_cast<uint8_t>(number));
}

void CheckIo(uint16_t code, IoSite site) {
  if (code != 0) RunTimeError(code, site);
}

void ClearPendingIoCode() { pendingIoCode = 0; }

void SetPendingIoCode(uint16_t code) { pendingIoCode = code; }

bool IoCodePending() { return pendingIoCode != 0; }

uint16_t TakePendingIoCode() {
  const uint16_t code = pendingIoCode;
  pendingIoCode = 0;
  return code;
}

}  // namespace base

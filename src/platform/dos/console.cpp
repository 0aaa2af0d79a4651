// The DOS layer's console: handles 0 and 1, direct console input for the
// key wait, the break as the INT 23h handler notes it, the machine byte
// from the BIOS work area, and the end of the program.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint16_t kMachineByteOffset = 0x0501;
constexpr uint8_t kDirectConsoleInput = 0xFF;
constexpr uint16_t kDeviceBit = 0x0080;
constexpr uint16_t kConsoleInputBit = 0x0001;
constexpr uint8_t kNoKey = 0x00;

// The device information word of standard input; 0, a file, when the
// query fails.
uint16_t InputInformation() {
  Registers r = Request(0x4400);
  r.bx = 0;
  Dos(&r);
  return (r.flags & kCarryFlag) == 0 ? r.dx : 0;
}

// True when standard input is a file that has been read to its end.
bool InputAtEnd() {
  Registers r = Request(0x4406);
  r.bx = 0;
  Dos(&r);
  return (r.flags & kCarryFlag) == 0 && (r.ax & 0xFF) == 0;
}

// One poll of direct console input: true with the byte when there is one.
bool ReadInput(uint8_t* code) {
  Registers r = Request(0x0600);
  r.dx = kDirectConsoleInput;
  Dos(&r);
  if ((r.flags & kZeroFlag) != 0) return false;
  *code = static_cast<uint8_t>(r.ax);
  return true;
}

}  // namespace

uint16_t WriteConsole(const char* text, uint16_t length) {
  uint16_t moved = 0;
  const uint16_t code = Transfer(0x4000, 1, text, length, &moved);
  return code == 0 && moved != length ? kErrorShortWrite : code;
}

KeyEvent PollKey(uint8_t* code) {
  // With BREAK ON, DOS checks for Ctrl-C in the calls below: such a break is
  // noted for the key wait, which shows the cursor again first, as is one a
  // hold in force has noted already.
  const uint8_t held = DosBreakHeld;
  if (held == 0) DosBreakNoted = 0;
  DosBreakHeld = 1;
  const uint16_t input = InputInformation();
  const bool console = (input & (kDeviceBit | kConsoleInputBit)) == (kDeviceBit | kConsoleInputBit);
  KeyEvent event = KeyEvent::kNone;
  if ((input & kDeviceBit) == 0 && InputAtEnd()) {
    *code = kNoKey;
    event = KeyEvent::kRedirectedKey;
  } else if (ReadInput(code)) {
    event = KeyEvent::kRedirectedKey;
    if (console) {
      // A key may send several bytes (an extended key, a function key, a
      // front end's text): the one key is taken, the rest dropped.
      uint8_t rest;
      while (ReadInput(&rest)) {
      }
      event = KeyEvent::kConsoleKey;
    }
  } else {
    DosIdle();
  }
  DosBreakHeld = held;
  return DosBreakNoted != 0 ? KeyEvent::kBreak : event;
}

void EchoCharacter(uint8_t code) {
  Registers r = Request(0x0600);
  r.dx = code;
  Dos(&r);
}

void HoldBreak() {
  DosBreakNoted = 0;
  DosBreakHeld = 1;
}

bool ReleaseBreak() {
  DosBreakHeld = 0;
  return DosBreakNoted != 0;
}

uint8_t MachineByte() {
  uint8_t value;
  asm volatile(
      "xorw %%ax, %%ax\n\t"
      "movw %%ax, %%fs\n\t"
      "movb %%fs:%c[offset], %[value]"
      : [value] "=q"(value)
      : [offset] "i"(kMachineByteOffset)
      : "ax");
  return value;
}

void EndProgram(uint8_t exitCode) {
  Registers r = Request(static_cast<uint16_t>(0x4C00 | exitCode));
  Dos(&r);
  __builtin_unreachable();
}

}  // namespace platform

#include "platform/dos/int21.h"

extern "C" {
volatile uint16_t DosCriticalError;
volatile uint8_t DosBreakHeld;
volatile uint8_t DosBreakNoted;
uint16_t DosVersion;
}

namespace platform {
namespace {

constexpr uint16_t kCriticalRecorded = 0x8000;

}  // namespace

uint16_t Offset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// One INT 21h call: registers in and out through one structure. EBP, which
// may hold the structure's address, is kept on the stack across the call:
// DOS keeps only the lower halves of the registers it is given, a resident
// program on INT 21h may not even keep those.
void Dos(Registers* r) {
  uint16_t flags;
  DosCriticalError = 0;
  asm volatile(
      "pushl %%ebp\n\t"
      "int $0x21\n\t"
      "popl %%ebp\n\t"
      "pushfw\n\t"
      "popw %[flags]"
      : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si),
        "+D"(r->di), [flags] "=rm"(flags)
      :
      : "memory", "cc");
  r->flags = flags;
}

// For a critical error that the INT 24h handler failed during the last
// call, 150 plus the device error number; else 0.
uint16_t CriticalError() {
  const uint16_t critical = DosCriticalError;
  if ((critical & kCriticalRecorded) == 0) return 0;
  return static_cast<uint16_t>(kErrorCriticalBase + (critical & 0xFF));
}

// The call's error code: 0, the critical error, or the DOS error in AX.
uint16_t Result(const Registers& r) {
  if ((r.flags & kCarryFlag) == 0) return 0;
  const uint16_t critical = CriticalError();
  return critical != 0 ? critical : r.ax;
}

uint16_t Call(Registers r) {
  Dos(&r);
  return Result(r);
}

Registers Request(uint16_t ax) {
  Registers r = {};
  r.ax = ax;
  return r;
}

uint16_t Transfer(uint16_t function, FileHandle handle, const void* buffer, uint16_t count,
                  uint16_t* moved) {
  Registers r = Request(function);
  r.bx = handle;
  r.cx = count;
  r.dx = Offset(buffer);
  Dos(&r);
  const uint16_t code = Result(r);
  *moved = code == 0 ? r.ax : 0;
  return code;
}

}  // namespace platform

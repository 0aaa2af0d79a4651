// INT 21h calls of the DOS layer. Built 16-bit, tiny model: every pointer's
// low 16 bits are its offset in the one segment DS = ES = SS = CS.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

extern "C" {
// Set by the INT 24h handler: 8000h plus the device error number. Cleared
// before every INT 21h call, so that it belongs to the call just made.
extern volatile uint16_t DosCriticalError;
// While DosBreakHeld is not 0 the INT 23h handler sets DosBreakNoted and
// lets DOS go on with the call, instead of ending the program.
extern volatile uint8_t DosBreakHeld;
extern volatile uint8_t DosBreakNoted;
// The DOS version, major number in the high byte, set by the start-up.
extern uint16_t DosVersion;
void DosCriticalHandler();
// Gives the rest of the time slice away, every register kept.
void DosIdle();
[[noreturn]] void DosMain();
}

namespace platform {

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;

struct Registers {
  uint16_t ax, bx, cx, dx, si, di, flags;
};

uint16_t Offset(const void* pointer);
// One INT 21h call: registers in and out through one structure.
void Dos(Registers* r);
// For a critical error that the INT 24h handler failed during the last
// call, 150 plus the device error number; else 0.
uint16_t CriticalError();
// The call's error code: 0, the critical error, or the DOS error in AX.
uint16_t Result(const Registers& r);
uint16_t Call(Registers r);
Registers Request(uint16_t ax);
// A read (3Fh) or write (40h) of `count` bytes at `buffer`.
uint16_t Transfer(uint16_t function, FileHandle handle, const void* buffer, uint16_t count,
                  uint16_t* moved);

}  // namespace platform

// The DOS program's start: the command tail from the PSP, the critical-error
// handler, then the program. The assembly start-up (startup.S) comes first.
#include <stddef.h>

#include "platform/common/command_tail.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint16_t kPspCommandTail = 0x80;

void CopyCommandTail() {
  const volatile uint8_t* psp = reinterpret_cast<const volatile uint8_t*>(kPspCommandTail);
  char text[128];
  uint8_t length = psp[0];
  if (length > 126) length = 126;
  for (uint8_t i = 0; i < length; ++i) text[i] = static_cast<char>(psp[1 + i]);
  TakeCommandTail(text, length);
}

void SetVector(uint8_t number, void (*handler)()) {
  Registers r = Request(static_cast<uint16_t>(0x2500 | number));
  r.dx = Offset(reinterpret_cast<const void*>(handler));
  Dos(&r);
}

}  // namespace
}  // namespace platform

// The compiler may call these for copies and fills.
extern "C" void* memcpy(void* destination, const void* source, size_t count) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
  return destination;
}

extern "C" void* memset(void* destination, int value, size_t count) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return destination;
}

extern "C" void DosMain() {
  // Before any call that could use the DTA, which shares PSP:80h.
  platform::CopyCommandTail();
  platform::SetVector(0x24, DosCriticalHandler);
  program::ProgramMain();
}

// The run-time I/O error convention: a checked operation that fails ends the
// program with "Runtime error NNN at XXXX:XXXX." and the error number as exit
// code. An untested failure may instead leave its code pending; the next
// console write then fails with it.
#pragma once

#include <stdint.h>

#include "base/io_sites.h"

namespace base {

// A note, when given, follows as one more line: made of `note` and `more`.
[[noreturn]] void RunTimeError(uint16_t code, IoSite site, const char* note = nullptr,
                               const char* more = "");

// Ends the program when `code` is not 0.
void CheckIo(uint16_t code, IoSite site);

void ClearPendingIoCode();
void SetPendingIoCode(uint16_t code);
// Returns the pending code and clears it.
uint16_t TakePendingIoCode();
// True while a failure waits to be reported by the next console write.
bool IoCodePending();

}  // namespace base

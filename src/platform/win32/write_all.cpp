/*
 * Repeats WriteFile until all bytes are out, keeping `*moved` current so that a failed call still
 * tells how many were written.
 */
#include "platform/win32/write_all.h"

#include "platform/win32/calls.h"
#include "platform/win32/errors.h"

namespace platform {

uint16_t WriteAll(HANDLE file, const uint8_t* bytes, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    DWORD put = 0;
    if (!win32Calls.WriteFile(file, bytes + *moved, count - *moved, &put, nullptr)) {
      return LastDosError(Transfer::kWrite);
    }
    // Without this check a write that moves nothing would loop for ever.
    if (put == 0) return kErrorShortWrite;
    *moved = static_cast<uint16_t>(*moved + put);
  }
  return 0;
}

}  // namespace platform

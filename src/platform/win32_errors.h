// The DOS number a DOS program would see for a Windows error code.
#pragma once

#include <stdint.h>

#include "platform/win32_windows.h"

namespace platform {

// What the failed call was doing: a full disk or a reader gone away is
// reported differently on a write.
enum class Transfer { kWrite, kOther };

uint16_t DosError(DWORD error, Transfer transfer = Transfer::kOther);

// The DOS number of the calling thread's last error.
uint16_t LastDosError(Transfer transfer = Transfer::kOther);

}  // namespace platform

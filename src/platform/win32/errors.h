// The DOS number a DOS program would see for a Windows error code.
#pragma once

#include "platform/platform.h"
#include "platform/win32/windows_api.h"

namespace platform {

// What the failed call was doing: a full disk or a reader gone away is
// reported differently on a write.
enum class Transfer { kWrite, kOther };

DosError Win32ToDos(DWORD error, Transfer transfer = Transfer::kOther);

// The DOS number of the calling thread's last error.
DosError LastDosError(Transfer transfer = Transfer::kOther);

// The Windows error behind the last DOS number LastDosError gave, when that
// number was `dosError`.
bool SystemErrorBehind(uint16_t dosError, DWORD* error);

}  // namespace platform

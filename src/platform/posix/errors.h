// The DOS number a DOS program would see for a POSIX error.
#pragma once

#include "platform/platform.h"

namespace platform {

// What the failed call was doing: a failure reads differently on a write,
// a read or anything else, as DOS reports them.
enum class Transfer { kRead, kWrite, kOther };

DosError ErrnoToDos(int error, Transfer transfer = Transfer::kOther);

// The errno behind the last DOS number ErrnoToDos gave, when that number
// was `dosError`.
bool SystemErrorBehind(uint16_t dosError, int* error);

}  // namespace platform

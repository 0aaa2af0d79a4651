#include "platform/win32/errors.h"

namespace platform {

// Below 89 the system's codes are DOS's own, and its 19 to 31 are DOS's
// critical errors 0 to 12.
DosError Win32ToDos(DWORD error, Transfer transfer) {
  constexpr DWORD kFirstCritical = ERROR_WRITE_PROTECT;
  constexpr DWORD kLastCritical = ERROR_GEN_FAILURE;
  constexpr DWORD kFirstBeyondDos = 89;
  if (transfer == Transfer::kWrite) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kErrorShortWrite;
    // The reader of a pipe went away.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) {
      return kErrorWriteFault;
    }
  }
  // A name taken, as DOS's rename and create report it.
  if (error == ERROR_ALREADY_EXISTS) return kErrorAccessDenied;
  if (error >= kFirstCritical && error <= kLastCritical) {
    return static_cast<DosError>(kErrorCriticalBase + (error - kFirstCritical));
  }
  if (error >= 1 && error < kFirstBeyondDos) return static_cast<DosError>(error);
  return kErrorGeneralFailure;
}

namespace {

// The last system error a file call reported, and the DOS number it became.
DWORD lastError = 0;
DosError lastDosError = kErrorNone;

}  // namespace

DosError LastDosError(Transfer transfer) {
  lastError = GetLastError();
  lastDosError = Win32ToDos(lastError, transfer);
  return lastDosError;
}

bool SystemErrorBehind(uint16_t dosError, DWORD* error) {
  if (lastDosError == kErrorNone || lastDosError != dosError) return false;
  *error = lastError;
  return true;
}

}  // namespace platform

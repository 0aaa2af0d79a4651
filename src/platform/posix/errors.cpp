/*
 * Turns a POSIX errno into the DOS number for the same kind of failure, using the direction of the
 * transfer where the errno alone is ambiguous. Each translation also leaves its errno and its
 * result in two file-level variables, from which a later query recovers the system's own error.
 */
#include "platform/posix/errors.h"

#include <errno.h>

namespace platform {

namespace {

// The last errno a call reported, and the DOS number it became.
int lastErrno = 0;
DosError lastDosError = kErrorNone;

DosError DosNumberOf(int error, Transfer transfer) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    // A full disk met while writing becomes kErrorShortWrite; the same errno under kOther or kRead
    // becomes kErrorGeneralFailure.
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return transfer == Transfer::kWrite ? kErrorShortWrite : kErrorGeneralFailure;
    case EROFS:
      return kErrorWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kErrorDriveNotReady;
    case EIO:
      if (transfer == Transfer::kWrite) return kErrorWriteFault;
      return transfer == Transfer::kRead ? kErrorReadFault : kErrorGeneralFailure;
    case EPIPE:
      return kErrorWriteFault;
    default:
      return kErrorGeneralFailure;
  }
}

}  // namespace

DosError ErrnoToDos(int error, Transfer transfer) {
  lastErrno = error;
  lastDosError = DosNumberOf(error, transfer);
  return lastDosError;
}

// Answers for the latest translation alone: once EACCES has become kErrorAccessDenied, asking
// about kErrorFileNotFound returns false and leaves `*error` untouched.
bool SystemErrorBehind(uint16_t dosError, int* error) {
  if (lastDosError == kErrorNone || lastDosError != dosError) return false;
  *error = lastErrno;
  return true;
}

}  // namespace platform

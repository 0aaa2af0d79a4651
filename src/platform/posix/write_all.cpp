/*
 * Keeps calling the table's write until the count is reached, each time from the first byte not
 * yet written; `*moved` stays right on an error return too.
 */
#include "platform/posix/write_all.h"

#include <errno.h>

#include "platform/posix/calls.h"
#include "platform/posix/errors.h"

namespace platform {

uint16_t WriteAll(int fd, const uint8_t* bytes, uint16_t count, uint16_t* moved) {
  *moved = 0;
  while (*moved < count) {
    const ssize_t put = posixCalls.write(fd, bytes + *moved, count - *moved);
    // A signal came before any byte moved, so the same range is tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return ErrnoToDos(errno, Transfer::kWrite);
    if (put == 0) return kErrorShortWrite;
    *moved = static_cast<uint16_t>(*moved + put);
  }
  return 0;
}

}  // namespace platform

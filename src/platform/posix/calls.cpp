// The system's table of the POSIX calls, and the table the host program
// calls through.
#include "platform/posix/calls.h"

#include <stdio.h>
#include <unistd.h>

namespace platform {

// Each entry calls the system's function of its name; a lambda, so that
// open, whose mode is a variadic argument, takes the table's fixed form.
const PosixCalls kSystemCalls = {
#define BAUDLIFT_SYSTEM_CALL(name, type) \
  .name = [](auto... arguments) { return ::name(arguments...); },
    BAUDLIFT_POSIX_CALLS(BAUDLIFT_SYSTEM_CALL)
#undef BAUDLIFT_SYSTEM_CALL
};

PosixCalls posixCalls = kSystemCalls;

}  // namespace platform

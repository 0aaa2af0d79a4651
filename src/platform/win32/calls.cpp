// The system's table of the Windows calls, and the table the Windows layer
// calls through.
#include "platform/win32/calls.h"

namespace platform {

#define BAUDLIFT_WIN32_SYSTEM(result, name, parameters) ::name,
const Win32Calls kSystemWin32Calls = {BAUDLIFT_WIN32_CALLS(BAUDLIFT_WIN32_SYSTEM)};
#undef BAUDLIFT_WIN32_SYSTEM

Win32Calls win32Calls = kSystemWin32Calls;

}  // namespace platform

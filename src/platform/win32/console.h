// What the Windows start-up asks of the console layer.
#pragma once

namespace platform {

// Puts the console-event handler in place: the break and the console's
// close, held like it.
void InstallBreakHandler();

// Turns on the console's escape sequences where it has them, so that the
// help's erase and cursor sequences act instead of being printed.
void EnableEscapeSequences();

}  // namespace platform

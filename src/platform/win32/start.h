// Start-up of the host program on Windows.
#pragma once

namespace platform {

// Installs the console-event handler, takes the host options and the
// command line, and turns on the console's escape sequences.
void StartWin32(int argc, wchar_t** argv);

}  // namespace platform

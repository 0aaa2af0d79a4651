// Start-up of the host program on a POSIX system.
#pragma once

namespace platform {

// Takes the command line and installs the console-break handler.
void StartPosix(int argc, char** argv);

}  // namespace platform

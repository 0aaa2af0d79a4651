// Start-up of the host program on a POSIX system.
#pragma once

namespace platform {

// Sets the handlers of the break and of the signals that end the program,
// before anything else, then takes the host options and the command line.
void StartPosix(int argc, char** argv);

}  // namespace platform

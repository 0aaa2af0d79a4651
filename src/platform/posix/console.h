// What the POSIX start-up asks of the console layer.
#pragma once

namespace platform {

// Puts the handlers of the break and of the signals that end the program in
// place; a signal the parent ignored stays ignored.
void InstallSignalHandlers();

}  // namespace platform

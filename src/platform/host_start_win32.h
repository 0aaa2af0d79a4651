// The host options as the Windows program applies them at its start.
#pragma once

namespace platform {

// Takes the leading host options of `argv` (UTF-8): prints the usage or the
// version and ends the program, refuses a wrong option (exit 64), enters the
// folder named by --in, or sends the file calls into the image named by
// --image. Returns the index of the first DOS option.
int ApplyHostOptions(int argc, char** argv);

}  // namespace platform

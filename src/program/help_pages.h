#pragma once

namespace program {

// Shows both help pages; ends the program when there are no arguments or the
// command line is invalid, returns otherwise.
void ShowHelp();
// Waits for one key; a printable one is echoed after the prompt.
void WaitForKey();

}  // namespace program

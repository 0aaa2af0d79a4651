#pragma once

namespace app {

void InitGlobals();
void RunSequence();
// The whole run, from the start values to the exit code; never returns.
[[noreturn]] void ProgramMain();

}  // namespace app

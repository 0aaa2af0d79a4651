// The program's start: ProgramMain, declared with the platform calls since
// every platform enters the core through it, runs these in turn.
#pragma once

#include "platform/platform.h"

namespace program {

void InitGlobals();
void RunSequence();

}  // namespace program

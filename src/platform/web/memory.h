// The module's memory beyond its data and stack.
#pragma once

#include <stdint.h>

namespace platform {

// Memory from the linker's heap base on, taken and never given back: one
// run is short, and the instance goes with it. nullptr when none is left.
void* Take(uint32_t bytes);

}  // namespace platform

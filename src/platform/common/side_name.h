// The name of its own under which an output is written while a file of the
// output's name exists: the output's base name with an extension of '$' and
// two digits (BAUDLIFT.DRV is written as BAUDLIFT.$00, or .$01 should that
// one be taken), a DOS name in the same folder that the program never
// writes otherwise.
#pragma once

#include <stdint.h>

namespace platform {

constexpr uint8_t kSideNameTries = 100;
// The longest DOS name and its end.
constexpr uint8_t kSideNameSize = 13;

// The side name of `name` for try `attempt` (0 to kSideNameTries - 1).
void MakeSideName(const char* name, uint8_t attempt, char out[kSideNameSize]);
bool IsSideName(const char* name);

}  // namespace platform

// The linear scans both site searches are made of.
#pragma once

#include <stdint.h>

namespace patch {

// The last position any search step tries: DriverSize - 48, below 0 for a
// small image (then every range is empty).
int32_t LastSearchPosition();

// The first position p from `first` to the last search position at which the
// image holds `length` bytes of `pattern` starting at p + `lead` (lead may be
// negative: the rate compare's opcode stands before p). -1 when none.
int32_t FindPattern(int32_t first, const uint8_t* pattern, uint8_t length, int32_t lead);

}  // namespace patch

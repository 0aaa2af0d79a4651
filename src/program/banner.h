#pragma once

namespace program {

void ShowBanner();
// True when the PC-98 machine byte says the 5 MHz series (exactly 24h).
bool IsFiveMhzSeries();

}  // namespace program

/*
 * Scans the loaded driver image byte by byte, in rising order, so the lowest matching position
 * wins.
 */
#include "patch/pattern_scan.h"

#include "driverfile/driver_image.h"
#include "patch/patch_bytes.h"

namespace patch {

// The cast comes before the subtraction, so a small image gives a negative bound.
int32_t LastSearchPosition() { return static_cast<int32_t>(driverfile::DriverSize) - kSearchTail; }

int32_t FindPattern(int32_t first, const uint8_t* pattern, uint8_t length, int32_t lead) {
  const int32_t last = LastSearchPosition();
  for (int32_t p = first; p <= last; ++p) {
    uint8_t i = 0;
    while (i < length && driverfile::DriverImage[p + lead + i] == pattern[i]) ++i;
    if (i == length) return p;
  }
  return -1;
}

}  // namespace patch

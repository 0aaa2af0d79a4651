// The loaded driver and what describes it.
#pragma once

#include <stdint.h>

#include "driverfile/bound_file.h"

namespace driverfile {

constexpr uint16_t MaxDriverSize = 20000;
// Two bytes more than the largest driver, as the image has always been laid
// out (indices 0 to 20001). Nothing reaches them: every position is checked
// against DriverSize before a byte is read or written.
constexpr uint16_t kDriverImageCapacity = MaxDriverSize + 2;
constexpr uint8_t kKnownVariants = 4;
constexpr uint8_t SearchedVariant = 255;
constexpr int32_t KnownSizeTable[kKnownVariants] = {8576, 8736, 10784, 10480};

constexpr char DriverName[] = "COMM.DRV";

extern uint8_t DriverImage[kDriverImageCapacity];
extern uint16_t DriverSize;
extern uint8_t VariantIndex;
extern BoundFile DriverFile;
// DOS packed date/time of COMM.DRV as found.
extern uint32_t DriverStamp;
// Date high, date low, time high, time low: cut from DriverStamp at load; in
// a reverse run replaced by the stamp stored inside the patched image.
extern uint8_t SavedStamp[4];
// Set when a patched image turns out to carry no stored stamp.
extern bool NoStampStored;

void InitDriverImage();
// True when `position` lies in the first DriverSize bytes of the image.
bool InsideImage(uint32_t position);

}  // namespace driverfile

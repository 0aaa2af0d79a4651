#include "driverfile/driver_image.h"

namespace driverfile {

uint8_t DriverImage[kDriverImageCapacity];
uint16_t DriverSize;
uint8_t VariantIndex;
BoundFile DriverFile;
uint32_t DriverStamp;
uint8_t SavedStamp[4];
bool NoStampStored;

// The driver's globals as a run starts. The image's bytes are left: a run
// reads the driver over them, and only the probe must clear what it read.
void InitDriverImage() {
  for (uint8_t& byte : SavedStamp) byte = 0;
  BindFile(&DriverFile, DriverName);
  DriverSize = 0;
  VariantIndex = SearchedVariant;
  DriverStamp = 0;
  NoStampStored = false;
}

bool InsideImage(uint32_t position) { return position < DriverSize; }

}  // namespace driverfile

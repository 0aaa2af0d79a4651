#include "driverfile/driver_image.h"

namespace driverfile {

uint8_t DriverImage[kDriverImageCapacity];
uint16_t DriverSize;
uint8_t VariantIndex;
BoundFile DriverFile;
uint32_t DriverStamp;
uint8_t SavedStamp[4];
bool NoStampStored;

// The driver's globals as a run starts. The image's bytes and the saved
// stamp are left: a run reads the driver over them and saves the stamp
// before it uses it; only the probe clears what it left there.
void InitDriverImage() {
  BindFile(&DriverFile, DriverName);
  DriverSize = 0;
  VariantIndex = SearchedVariant;
  DriverStamp = 0;
  NoStampStored = false;
}

bool InsideImage(uint32_t position) { return position < DriverSize; }

}  // namespace driverfile

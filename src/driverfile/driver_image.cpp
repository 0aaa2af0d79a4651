/*
 * Holds the shared driver state and its reset. The reset sets DriverSize to 0, so InsideImage
 * refuses every position until a size is set.
 */
#include "driverfile/driver_image.h"

namespace driverfile {

uint8_t DriverImage[kDriverImageCapacity];
uint16_t DriverSize;
uint8_t VariantIndex;
BoundFile DriverFile;
uint32_t DriverStamp;
uint8_t SavedStamp[4];
bool NoStampStored;

void InitDriverImage() {
  BindFile(&DriverFile, DriverName);
  DriverSize = 0;
  VariantIndex = SearchedVariant;
  DriverStamp = 0;
  NoStampStored = false;
}

bool InsideImage(uint32_t position) { return position < DriverSize; }

}  // namespace driverfile

// Puts an image straight into the program's memory, for tests of the patch
// engine without files.
#pragma once

#include <cstring>
#include <vector>

#include "base/command_line.h"
#include "driverfile/driver_image.h"
#include "patch/site_model.h"
#include "program/program_start.h"
#include "support/fixture_builder.h"
#include "support/platform_double.h"

namespace engine {

inline void Load(const fixture::Image& image, uint8_t variant, char mainMode = 'P') {
  testdouble::ResetWorld();
  program::InitGlobals();
  base::MainMode = mainMode;
  base::FaxOption = '*';
  base::CompulsiveOption = '*';
  std::memset(driverfile::DriverImage, 0xCC, sizeof(driverfile::DriverImage));
  // An empty vector's data() may be null, which memcpy must not be given.
  if (!image.empty()) std::memcpy(driverfile::DriverImage, image.data(), image.size());
  driverfile::DriverSize = static_cast<uint16_t>(image.size());
  driverfile::VariantIndex = variant;
}

inline void SetSearchedSites(uint16_t rate, uint16_t area, uint16_t guard) {
  driverfile::VariantIndex = driverfile::SearchedVariant;
  patch::RateSiteTable[255] = rate;
  patch::PatchAreaTable[255] = area;
  patch::GuardSiteTable[255] = guard;
}

inline fixture::Image Memory(size_t size = driverfile::kDriverImageCapacity) {
  return fixture::Image(driverfile::DriverImage, driverfile::DriverImage + size);
}

}  // namespace engine

// The state of COMM.DRV as the options would find it, for a menu shown
// before the run: loaded and judged by the run's own searches and checks,
// with nothing written. The run itself starts afresh afterwards.
#include "base/command_line.h"
#include "driverfile/driver_image.h"
#include "patch/site_model.h"
#include "patch/site_search.h"
#include "patch/state_checks.h"
#include "platform/platform.h"
#include "program/program_start.h"

namespace program {
namespace {

using driverfile::DriverImage;
using driverfile::DriverName;
using driverfile::DriverSize;
using driverfile::SearchedVariant;
using driverfile::VariantIndex;

// The whole driver into the image, as the run loads it.
bool LoadQuietly(uint64_t* size) {
  platform::FileHandle handle = 0;
  if (platform::OpenExistingFile(DriverName, &handle) != 0) return false;
  uint16_t moved = 0;
  bool loaded = platform::GetFileLength(handle, size) == 0;
  if (loaded && *size <= driverfile::MaxDriverSize) {
    const uint16_t count = static_cast<uint16_t>(*size);
    loaded = platform::ReadFile(handle, DriverImage, count, &moved) == 0 && moved == count;
  }
  platform::CloseFile(handle);
  return loaded;
}

// The sites for `mode`: a known size's table entry, or a search.
bool SitesFor(char mode, patch::SiteSearch* search) {
  base::MainMode = mode;
  patch::InitSiteTables();
  *search = patch::SiteSearch::kFound;
  if (VariantIndex == SearchedVariant) {
    *search = mode == 'P' ? patch::FindForwardSites() : patch::FindReverseSites();
  }
  if (*search != patch::SiteSearch::kFound) return false;
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  return true;
}

// The bytes the probe read and the stamp it saved, cleared, so that the run
// after it starts from the memory a run without a probe has.
void ForgetImage() {
  for (uint8_t& byte : DriverImage) byte = 0;
  for (uint8_t& byte : driverfile::SavedStamp) byte = 0;
}

}  // namespace

DriverState ProbeDriver(uint64_t* size) {
  InitGlobals();
  *size = 0;
  if (!LoadQuietly(size)) {
    ForgetImage();
    return DriverState::kMissing;
  }
  if (*size > driverfile::MaxDriverSize) return DriverState::kTooLarge;
  DriverSize = static_cast<uint16_t>(*size);
  VariantIndex = SearchedVariant;
  for (uint8_t k = 0; k < driverfile::kKnownVariants; ++k) {
    if (*size == static_cast<uint64_t>(driverfile::KnownSizeTable[k])) VariantIndex = k;
  }
  DriverState state = DriverState::kNeither;
  patch::SiteSearch search;
  if (SitesFor('P', &search) && patch::LooksUnpatched()) {
    state = DriverState::kUnpatched;
  } else if (search == patch::SiteSearch::kCompressed) {
    state = DriverState::kCompressed;
  } else if (SitesFor('B', &search) && patch::LooksPatched()) {
    state = DriverState::kPatched;
  }
  ForgetImage();
  InitGlobals();
  return state;
}

}  // namespace program

#include "patch/site_model.h"

#include "base/command_line.h"
#include "driverfile/driver_image.h"
#include "patch/patch_bytes.h"

namespace patch {

uint16_t RateSiteTable[256];
uint16_t PatchAreaTable[256];
uint16_t GuardSiteTable[256];
bool DivideOnly;
int16_t CallDisplacement;

namespace {

using driverfile::DriverImage;
using driverfile::InsideImage;

struct KnownSites {
  uint16_t rateSite;
  uint16_t patchArea;
  uint16_t guardSite;
};

constexpr KnownSites kKnownSites[driverfile::kKnownVariants] = {
    {3979, 5831, 0},
    {4000, 5852, 0},
    {3637, 4351, 0},
    {3645, 4372, 3568},
};

constexpr uint8_t kStampLength = 4;

// The patched guard ends in a short jump whose displacement counts from
// GuardSite + 5 and must land on RateSite - 1, the driver's rate compare. A
// guard that cannot reach it inside the image is never compared as valid and
// never written.
bool GuardInReach() {
  const int32_t rate = static_cast<int16_t>(RateSite());
  const int32_t target = rate - 1;
  const int32_t displacement = rate - static_cast<int32_t>(GuardSite()) - 6;
  return target >= 0 && InsideImage(static_cast<uint32_t>(target)) && displacement >= -128 &&
         displacement <= 127;
}

enum class Access { Skip, Refuse, Use };

// Chooses the byte a kind addresses; Skip means the kind's skip rule holds,
// Refuse that the byte cannot be used (outside the image or out of reach).
Access Locate(SiteKind kind, uint16_t offset, uint16_t* address) {
  using enum SiteKind;
  uint16_t base = 0;
  switch (kind) {
    case RateCode:
      base = RateSite();
      break;
    case RateLimit:
      if (DivideOnly) return Access::Skip;
      base = RateSite();
      break;
    case GuardByte:
    case GuardJump:
      if (GuardSite() == 0) return Access::Skip;
      if (!GuardInReach()) return Access::Refuse;
      base = GuardSite();
      break;
    case NewLayoutByte:
      if (base::MainMode == 'O') return Access::Skip;
      base = PatchArea();
      break;
    case SignatureByte:
      base = static_cast<uint16_t>(PatchArea() - (base::MainMode == 'O' ? OldLayoutShift : 0));
      break;
    case AreaByte:
    case StampRead:
      base = PatchArea();
      break;
  }
  *address = static_cast<uint16_t>(base + offset);
  return InsideImage(*address) ? Access::Use : Access::Refuse;
}

uint8_t JumpDisplacement(uint16_t address) {
  return static_cast<uint8_t>(RateSite() - address - 2);
}

// Takes the four stamp bytes stored in a patched image. The filler's own
// letters there mean that no stamp was stored.
bool ReadStoredStamp(uint16_t address) {
  uint8_t bytes[kStampLength];
  bool filler = true;
  for (uint8_t i = 0; i < kStampLength; ++i) {
    const uint16_t at = static_cast<uint16_t>(address + i);
    if (!InsideImage(at)) return false;
    bytes[i] = DriverImage[at];
    filler = filler && bytes[i] == PatchFiller.bytes[kStampOffset + i];
  }
  driverfile::NoStampStored = filler;
  if (!filler) {
    for (uint8_t i = 0; i < kStampLength; ++i) driverfile::SavedStamp[i] = bytes[i];
  }
  return true;
}

}  // namespace

void InitSiteTables() {
  for (int i = 0; i < 256; ++i) {
    RateSiteTable[i] = 0;
    PatchAreaTable[i] = 0;
    GuardSiteTable[i] = 0;
  }
  for (uint8_t k = 0; k < driverfile::kKnownVariants; ++k) {
    RateSiteTable[k] = kKnownSites[k].rateSite;
    PatchAreaTable[k] = kKnownSites[k].patchArea;
    GuardSiteTable[k] = kKnownSites[k].guardSite;
  }
  DivideOnly = false;
  CallDisplacement = 0;
}

uint16_t RateSite() { return RateSiteTable[driverfile::VariantIndex]; }
uint16_t PatchArea() { return PatchAreaTable[driverfile::VariantIndex]; }
uint16_t GuardSite() { return GuardSiteTable[driverfile::VariantIndex]; }

int16_t ComputeCallDisplacement() {
  return static_cast<int16_t>(static_cast<uint16_t>(PatchArea() - RateSite() - kCallEndOffset));
}

void WriteSiteByte(SiteKind kind, uint16_t offset, uint8_t value) {
  if (kind > SiteKind::GuardJump) return;
  uint16_t address = 0;
  if (Locate(kind, offset, &address) != Access::Use) return;
  DriverImage[address] = kind == SiteKind::GuardJump ? JumpDisplacement(address) : value;
}

bool SiteByteMatches(SiteKind kind, uint16_t offset, uint8_t value) {
  uint16_t address = 0;
  const Access access = Locate(kind, offset, &address);
  if (access == Access::Skip) return true;
  if (kind == SiteKind::StampRead) return ReadStoredStamp(address);
  if (access == Access::Refuse) return false;
  const uint8_t expected = kind == SiteKind::GuardJump ? JumpDisplacement(address) : value;
  return DriverImage[address] == expected;
}

}  // namespace patch

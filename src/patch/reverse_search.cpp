#include "base/command_line.h"
#include "base/console.h"
#include "base/exit_codes.h"
#include "base/texts.h"
#include "driverfile/driver_image.h"
#include "patch/patch_bytes.h"
#include "patch/pattern_scan.h"
#include "patch/site_model.h"
#include "patch/site_search.h"
#include "platform/platform.h"

namespace patch {
namespace {

using driverfile::DriverImage;
using driverfile::SearchedVariant;

constexpr uint8_t kSignatureMarkLength = kSignatureLength - kSignatureMarkStart;
constexpr uint8_t kCallLength = 3;

[[noreturn]] void StopWith(const char* line) {
  base::WriteLine(line);
  platform::EndProgram(base::kExitCannotWork);
}

// The first call (then a NOP) whose displacement lands on `patchArea` from
// its own position; -1 when none.
int32_t FindCallTo(uint16_t patchArea) {
  const int32_t last = LastSearchPosition();
  for (int32_t p = 0; p <= last; ++p) {
    // The displacement counts from the end of the three-byte call: for patchArea 4351 and p 3646
    // it is 702, 02BEh, stored as BEh then 02h.
    const uint16_t d = static_cast<uint16_t>(patchArea - p - kCallLength);
    if (DriverImage[p] == kCallOpcode && DriverImage[p + 1] == static_cast<uint8_t>(d) &&
        DriverImage[p + 2] == static_cast<uint8_t>(d >> 8) && DriverImage[p + 3] == kNop) {
      return p;
    }
  }
  return -1;
}

}  // namespace

SiteSearch FindReverseSites() {
  const int32_t mark = FindPattern(1, kSignature + kSignatureMarkStart, kSignatureMarkLength, 0);
  if (mark < 0) return SiteSearch::kNoPatchArea;
  const uint16_t markOffset =
      base::MainMode == 'O' ? kSignatureMarkOffset - OldLayoutShift : kSignatureMarkOffset;
  PatchAreaTable[SearchedVariant] = static_cast<uint16_t>(mark - markOffset);

  const int32_t guard = FindPattern(1, kPatchedGuard, sizeof(kPatchedGuard), 0);
  GuardSiteTable[SearchedVariant] = guard < 0 ? 0 : static_cast<uint16_t>(guard);

  const int32_t compare =
      FindPattern(1, kPatchedRateCompare, sizeof(kPatchedRateCompare), kRateCompareLead);
  if (compare >= 0) {
    RateSiteTable[SearchedVariant] = static_cast<uint16_t>(compare);
    return SiteSearch::kFound;
  }
  const int32_t call = FindCallTo(PatchAreaTable[SearchedVariant]);
  if (call < 0) return SiteSearch::kNoRateSite;
  RateSiteTable[SearchedVariant] = static_cast<uint16_t>(call - kRateCodeOffset);
  DivideOnly = true;
  return SiteSearch::kFound;
}

void ReverseSiteSearch() {
  base::WriteLine(base::text::kTryRePatchUp);
  switch (FindReverseSites()) {
    case SiteSearch::kFound:
      return;
    case SiteSearch::kNoPatchArea:
      StopWith(base::text::kNoPatchArea);
    case SiteSearch::kCompressed:
    case SiteSearch::kNoRateSite:
      StopWith(base::text::kCanNotRePatch);
  }
}

}  // namespace patch

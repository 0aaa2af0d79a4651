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

using driverfile::SearchedVariant;

// An image shorter than the magic counts as not compressed.
bool IsCompressed() {
  if (driverfile::DriverSize < sizeof(kCompressedMagic)) return false;
  for (uint8_t i = 0; i < sizeof(kCompressedMagic); ++i) {
    if (driverfile::DriverImage[i] != kCompressedMagic[i]) return false;
  }
  return true;
}

[[noreturn]] void StopWith(const char* line, uint8_t exitCode) {
  base::WriteLine(line);
  platform::EndProgram(exitCode);
}

}  // namespace

SiteSearch FindForwardSites() {
  if (IsCompressed()) return SiteSearch::kCompressed;
  const int32_t guard = FindPattern(0, kGuardCompare, sizeof(kGuardCompare), 0);
  // A missing guard does not fail the search; its entry becomes 0.
  GuardSiteTable[SearchedVariant] = guard < 0 ? 0 : static_cast<uint16_t>(guard);

  // Starting at 1 leaves room for the opcode byte, which lies one before the limit.
  int32_t start =
      FindPattern(1, kUnpatchedRateCompare, sizeof(kUnpatchedRateCompare), kRateCompareLead);
  if (start >= 0) {
    RateSiteTable[SearchedVariant] = static_cast<uint16_t>(start);
  } else {
    start = FindPattern(0, kUnpatchedRateCode, sizeof(kUnpatchedRateCode), 0);
    if (start < 0) return SiteSearch::kNoRateSite;
    // The divide code lies 9 bytes after the site, so a match at 1209h records 1200h.
    RateSiteTable[SearchedVariant] = static_cast<uint16_t>(start - kRateCodeOffset);
    DivideOnly = true;
  }

  const int32_t filler = FindPattern(start, kFillerStart, sizeof(kFillerStart), 0);
  if (filler < 0) return SiteSearch::kNoPatchArea;
  // A "PA" found at 2000h puts the area at 2008h.
  PatchAreaTable[SearchedVariant] = static_cast<uint16_t>(filler + kFillerLead);
  return SiteSearch::kFound;
}

void ForwardSiteSearch() {
  base::WriteLine(base::text::kTryPatchUp);
  switch (FindForwardSites()) {
    case SiteSearch::kFound:
      return;
    case SiteSearch::kCompressed:
      base::WriteLine(base::text::kCompressed);
      base::WriteLine(base::text::kUseExpand);
      StopWith(base::text::kExpandExample, base::kExitNormal);
    case SiteSearch::kNoRateSite:
      StopWith(base::text::kCanNotPatch, base::kExitCannotWork);
    case SiteSearch::kNoPatchArea:
      StopWith(base::text::kNoPatchArea, base::kExitCannotWork);
  }
}

}  // namespace patch

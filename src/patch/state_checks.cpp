#include "patch/state_checks.h"

#include "base/command_line.h"
#include "base/console.h"
#include "base/exit_codes.h"
#include "base/texts.h"
#include "patch/patch_recipe.h"
#include "platform/platform.h"

namespace patch {
namespace {

template <uint8_t N>
bool AllMatch(const SiteByteList<N>& list) {
  for (uint8_t i = 0; i < list.count; ++i) {
    const SiteByte& entry = list.items[i];
    // A kind whose skip rule holds counts as a match, so absent optional sites do not spoil the
    // verdict.
    if (!SiteByteMatches(entry.kind, entry.offset, SiteByteValue(entry))) return false;
  }
  return true;
}

void WriteNotSupported(const char* sorry) {
  base::WriteLine(sorry);
  base::WriteLine(base::text::kNotSupport);
  base::WriteEmptyLine();
}

}  // namespace

bool LooksUnpatched() { return AllMatch(kUnpatchedBytes); }

bool LooksPatched() { return AllMatch(kPatchedCheck); }

void OriginalCheck(bool crossCheck) {
  base::WriteLine(base::text::kOriginalChecking);
  if (LooksUnpatched()) {
    base::WriteLine(base::text::kThisIsOriginal);
    base::WriteEmptyLine();
    if (base::IsReverseMode()) platform::EndProgram(base::kExitNormal);
    return;
  }
  if (crossCheck) PatchUpCheck(false);
  WriteNotSupported(base::text::kSorryNotForPatchUp);
  if (base::IsForwardMode()) platform::EndProgram(base::kExitNormal);
}

void PatchUpCheck(bool crossCheck) {
  base::WriteLine(base::text::kPatchUpChecking);
  if (LooksPatched()) {
    base::WriteLine(base::text::kAlreadyPatched);
    base::WriteEmptyLine();
    if (base::IsForwardMode()) platform::EndProgram(base::kExitNormal);
    return;
  }
  if (crossCheck) OriginalCheck(false);
  WriteNotSupported(base::text::kSorryNotForRepatchUp);
  if (base::IsReverseMode()) platform::EndProgram(base::kExitNormal);
}

}  // namespace patch

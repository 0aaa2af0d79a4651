/*
 * Compares the image with two byte lists and reports whether it is unpatched, patched or neither.
 * The outcome depends on the mode: forward mode goes on only with an original, reverse mode only
 * with a patched image, and other verdicts end the program there. Each check can call the other to
 * name the opposite state before giving up.
 */
#include "patch/state_checks.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/exit_codes.h"
#include "app/texts.h"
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
  app::WriteLine(sorry);
  app::WriteLine(app::text::kNotSupport);
  app::WriteEmptyLine();
}

}  // namespace

bool LooksUnpatched() { return AllMatch(kUnpatchedBytes); }

bool LooksPatched() { return AllMatch(kPatchedCheck); }

void OriginalCheck(bool crossCheck) {
  app::WriteLine(app::text::kOriginalChecking);
  if (LooksUnpatched()) {
    app::WriteLine(app::text::kThisIsOriginal);
    app::WriteEmptyLine();
    if (app::IsReverseMode()) platform::EndProgram(app::kExitNormal);
    return;
  }
  // Passing false keeps the two checks from calling each other endlessly.
  if (crossCheck) PatchUpCheck(false);
  WriteNotSupported(app::text::kSorryNotForPatchUp);
  if (app::IsForwardMode()) platform::EndProgram(app::kExitNormal);
}

void PatchUpCheck(bool crossCheck) {
  app::WriteLine(app::text::kPatchUpChecking);
  if (LooksPatched()) {
    app::WriteLine(app::text::kAlreadyPatched);
    app::WriteEmptyLine();
    if (app::IsForwardMode()) platform::EndProgram(app::kExitNormal);
    return;
  }
  if (crossCheck) OriginalCheck(false);
  WriteNotSupported(app::text::kSorryNotForRepatchUp);
  if (app::IsReverseMode()) platform::EndProgram(app::kExitNormal);
}

}  // namespace patch

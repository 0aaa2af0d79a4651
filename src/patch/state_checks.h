// Tell an unpatched image from one patched by this program, and from neither.
#pragma once

namespace patch {

// Each returns only when the image is in the state the main option needs
// (or, as the other check's cross-check, after its verdict lines).
void OriginalCheck(bool crossCheck);
void PatchUpCheck(bool crossCheck);

// The two checks' own verdicts, without a word written.
bool LooksUnpatched();
bool LooksPatched();

}  // namespace patch

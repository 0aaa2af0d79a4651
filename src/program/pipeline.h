#pragma once

namespace program {

// Loads COMM.DRV, then patches it (P, N) or undoes the patch (R, B, O),
// writes the result, renames, and ends with the final report.
void RunPipeline();

}  // namespace program

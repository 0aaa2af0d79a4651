#include "program/pipeline.h"

#include "base/command_line.h"
#include "base/exit_codes.h"
#include "base/runtime_error.h"
#include "base/version.h"
#include "driverfile/driver_image.h"
#include "driverfile/driver_loading.h"
#include "driverfile/output_file.h"
#include "driverfile/renames.h"
#include "patch/patch_recipe.h"
#include "patch/site_model.h"
#include "patch/site_search.h"
#include "patch/state_checks.h"
#include "platform/platform.h"
#include "program/final_report.h"

namespace program {
namespace {

bool SitesMustBeSearched() { return driverfile::VariantIndex == driverfile::SearchedVariant; }

// From the create of the output file to the end of the renames a break is
// held: acted on there, it could leave a partial output or no COMM.DRV at all.
// The stretch is short and never waits; a break that came meanwhile ends the
// program once the files are whole again. A failure met in the stretch is
// still told as it would be without the break: it says where the files are.
void BeginFileSequence() { platform::HoldBreak(); }

void EndFileSequence() {
  if (platform::ReleaseBreak() && !base::IoCodePending()) platform::EndProgram(base::kExitBreak);
}

void RunForward() {
  if (SitesMustBeSearched()) patch::ForwardSiteSearch();
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::OriginalCheck(true);
  patch::ApplyPatchBytes();
  BeginFileSequence();
  driverfile::CreatePatchedFile();
  driverfile::WritePatchedFile(base::VersionText, base::FaxOption == 'F');
  if (base::MainMode == 'P') driverfile::RenameAfterPatch();
  EndFileSequence();
}

void RunReverse() {
  if (SitesMustBeSearched()) patch::ReverseSiteSearch();
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::PatchUpCheck(true);
  patch::RestoreOriginalBytes();
  BeginFileSequence();
  driverfile::CreateOriginalFile();
  driverfile::WriteRestoredFile();
  if (base::MainMode == 'B' || base::MainMode == 'O') driverfile::RenameAfterRestore();
  EndFileSequence();
}

}  // namespace

void RunPipeline() {
  driverfile::CheckDiskSpace();
  driverfile::IdentifyDriver();
  driverfile::LoadDriverImage();
  if (base::CompulsiveOption == 'C') driverfile::VariantIndex = driverfile::SearchedVariant;
  if (base::IsForwardMode()) {
    RunForward();
  } else if (base::IsReverseMode()) {
    RunReverse();
  }
  ShowFinalReport();
}

}  // namespace program

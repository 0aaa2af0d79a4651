#include "app/pipeline.h"

#include "app/command_line.h"
#include "app/final_report.h"
#include "driverfile/driver_image.h"
#include "driverfile/driver_loading.h"
#include "driverfile/output_file.h"
#include "driverfile/renames.h"
#include "patch/patch_recipe.h"
#include "patch/site_model.h"
#include "patch/site_search.h"
#include "patch/state_checks.h"

namespace app {
namespace {

bool SitesMustBeSearched() { return driverfile::VariantIndex == driverfile::SearchedVariant; }

void RunForward() {
  if (SitesMustBeSearched()) patch::ForwardSiteSearch();
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::OriginalCheck(true);
  patch::ApplyPatchBytes();
  driverfile::CreatePatchedFile();
  driverfile::WritePatchedFile();
  if (MainMode == 'P') driverfile::RenameAfterPatch();
}

void RunReverse() {
  if (SitesMustBeSearched()) patch::ReverseSiteSearch();
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::PatchUpCheck(true);
  patch::RestoreOriginalBytes();
  driverfile::CreateOriginalFile();
  driverfile::WriteRestoredFile();
  if (MainMode == 'B' || MainMode == 'O') driverfile::RenameAfterRestore();
}

}  // namespace

void RunPipeline() {
  driverfile::CheckDiskSpace();
  driverfile::IdentifyDriver();
  driverfile::LoadDriverImage();
  if (CompulsiveOption == 'C') driverfile::VariantIndex = driverfile::SearchedVariant;
  if (IsForwardMode()) {
    RunForward();
  } else if (IsReverseMode()) {
    RunReverse();
  }
  ShowFinalReport();
}

}  // namespace app

#include "program/program_start.h"

#include "base/command_line.h"
#include "base/exit_codes.h"
#include "base/runtime_error.h"
#include "driverfile/driver_image.h"
#include "driverfile/output_file.h"
#include "patch/site_model.h"
#include "platform/platform.h"
#include "program/banner.h"
#include "program/help_pages.h"
#include "program/pipeline.h"

namespace program {

void InitGlobals() {
  base::ClearOptions();
  base::ClearPendingIoCode();
  driverfile::InitDriverImage();
  driverfile::InitOutputFile();
  patch::InitSiteTables();
}

void RunSequence() {
  if (base::MainMode == '?' || base::ParamError) {
    ShowHelp();
    return;
  }
  RunPipeline();
}

void ProgramMain() {
  InitGlobals();
  base::ParseCommandLine();
  ShowBanner();
  RunSequence();
  platform::EndProgram(base::kExitNormal);
}

}  // namespace program

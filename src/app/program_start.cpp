/*
 * Runs the program from start to exit. The order in ProgramMain matters: parsing follows the
 * reset, which would wipe the options, and the banner needs the parsed main option.
 */
#include "app/program_start.h"

#include "app/banner.h"
#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/help_pages.h"
#include "app/pipeline.h"
#include "app/runtime_error.h"
#include "driverfile/driver_image.h"
#include "driverfile/output_file.h"
#include "patch/site_model.h"
#include "platform/platform.h"

namespace app {

void InitGlobals() {
  ClearOptions();
  ClearPendingIoCode();
  driverfile::InitDriverImage();
  driverfile::InitOutputFile();
  patch::InitSiteTables();
}

void RunSequence() {
  if (MainMode == '?' || ParamError) {
    // ShowHelp may end the program itself; if it returns, ProgramMain exits normally.
    ShowHelp();
    return;
  }
  RunPipeline();
}

void ProgramMain() {
  InitGlobals();
  ParseCommandLine();
  ShowBanner();
  RunSequence();
  platform::EndProgram(kExitNormal);
}

}  // namespace app

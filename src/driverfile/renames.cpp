#include "driverfile/renames.h"

#include "app/console.h"
#include "app/runtime_error.h"
#include "app/texts.h"
#include "driverfile/driver_image.h"
#include "driverfile/output_file.h"

namespace driverfile {
namespace {

// Moves COMM.DRV aside as `asideName`, then the output file into its place.
// When the second rename fails, the first is undone so that COMM.DRV never
// goes missing; the failure's code stays pending for the next console write.
void SwapIntoPlace(const char* asideName, const char* refusal) {
  if (RenameBoundFile(&DriverFile, asideName) != 0) {
    app::WriteLine(refusal);
    return;
  }
  const uint16_t code = RenameBoundFile(&OutputFile, DriverName);
  if (code == 0) return;
  RenameBoundFile(&DriverFile, DriverName);
  app::SetPendingIoCode(code);
}

}  // namespace

void RenameAfterPatch() { SwapIntoPlace(OriginalName, app::text::kOriginalExists); }

void RenameAfterRestore() { SwapIntoPlace(PatchedName, app::text::kPatchedExists); }

}  // namespace driverfile

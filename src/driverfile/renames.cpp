#include "driverfile/renames.h"

#include "base/console.h"
#include "base/runtime_error.h"
#include "base/texts.h"
#include "driverfile/driver_image.h"
#include "driverfile/output_file.h"
#include "platform/platform.h"

namespace driverfile {
namespace {

// Moves COMM.DRV aside as `asideName`, then the output file into its place.
// A first rename refused because `asideName` exists is the user's answer to
// give (`refusal`); any other failure is a run-time error. When the second
// rename fails, the first is undone so that COMM.DRV never goes missing, and
// the failure's code stays pending for the next console write; when the
// undo fails too, the error is reported at once with where the driver is.
void SwapIntoPlace(const char* asideName, const char* refusal) {
  const uint16_t first = RenameBoundFile(&DriverFile, asideName);
  if (first != 0) {
    if (!platform::FileExists(asideName)) base::RunTimeError(first, base::IoSite::FirstRename);
    base::WriteLine(refusal);
    return;
  }
  const uint16_t code = RenameBoundFile(&OutputFile, DriverName);
  if (code == 0) return;
  if (UndoRenameBoundFile(&DriverFile, DriverName) != 0) {
    base::RunTimeError(code, base::IoSite::SecondRename, base::text::kDriverIsNow, asideName);
  }
  base::SetPendingIoCode(code);
}

}  // namespace

void RenameAfterPatch() { SwapIntoPlace(OriginalName, base::text::kOriginalExists); }

void RenameAfterRestore() { SwapIntoPlace(PatchedName, base::text::kPatchedExists); }

}  // namespace driverfile

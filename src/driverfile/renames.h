// The renames that put the output file in the place of COMM.DRV.
#pragma once

namespace driverfile {

void RenameAfterPatch();
void RenameAfterRestore();

}  // namespace driverfile

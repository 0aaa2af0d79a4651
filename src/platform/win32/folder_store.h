// The folder store of the Windows program (kHostFolderStore in
// platform/file_store.h).
#pragma once

namespace platform {

// A run's start: no file open, no file kept, no rename to undo.
void ResetFolderStore();

}  // namespace platform

// The folder store of the Windows program (kHostFolderStore in
// platform/file_store.h).
#pragma once

namespace platform {

// A run's start: no file open, no file kept, no rename to undo.
void ResetFolderStore();

// The side name of an output that failed and could not be removed, which
// the file it was to replace keeps its bytes beside (UTF-8); nullptr when
// none.
const char* LeftUnderSideName();

}  // namespace platform

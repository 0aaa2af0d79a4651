// The folder store of the POSIX program (kHostFolderStore in
// platform/file_store.h).
#pragma once

namespace platform {

// A run's start: no file of its own opened, also where one process runs
// the program more than once.
void ResetFolderStore();

}  // namespace platform

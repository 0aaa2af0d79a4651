// The folder store of the POSIX program (kHostFolderStore in
// platform/file_store.h).
#pragma once

namespace platform {

// A run's start: no file of its own opened, also where one process runs
// the program more than once.
void ResetFolderStore();

// The side name of an output that failed and could not be removed, which
// the file it was to replace keeps its bytes beside; nullptr when none.
const char* LeftUnderSideName();

}  // namespace platform

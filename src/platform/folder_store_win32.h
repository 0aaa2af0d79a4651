// The folder store of the Windows program (kHostFolderStore in
// platform/file_store.h), and what the rest of the Windows layer shares
// with it.
#pragma once

#include <stdint.h>

#include "platform/win32_windows.h"

namespace platform {

// A local time as a DOS stamp, clamped to the years DOS holds.
uint32_t PackLocalTime(const SYSTEMTIME& local);

// A run's start: no file open, no file kept, no rename to undo.
void ResetFolderStore();

// Writes all of `count` bytes to a file or the console unless the system
// refuses; a full disk is DOS's short write (101), whatever else was
// written before it.
uint16_t WriteAll(HANDLE file, const uint8_t* bytes, uint16_t count, uint16_t* moved);

}  // namespace platform

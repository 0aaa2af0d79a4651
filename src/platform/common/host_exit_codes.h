// Exit codes of the host programs and the page beyond the DOS program's own
// (BSD sysexits): set by the host options and by the disk-image store.
#pragma once

#include <stdint.h>

namespace platform {

constexpr uint8_t kExitUsage = 64;          // a host option that cannot be taken
constexpr uint8_t kExitImageUnusable = 65;  // no FAT12/16 volume, damaged
constexpr uint8_t kExitNoInput = 66;        // no such file, folder or driver
constexpr uint8_t kExitImageLocked = 75;    // another program holds the image
constexpr uint8_t kExitFolderInUse = 75;    // another run works on the folder

}  // namespace platform

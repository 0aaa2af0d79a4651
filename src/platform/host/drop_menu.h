// A disk image, folder or driver file dropped onto a host program: what the
// program takes it for, and the menu whose key chooses the DOS option.
#pragma once

#include <stdint.h>

#include "platform/common/shown_text.h"
#include "platform/host/host_start.h"

namespace platform {

// Where a drop of `path` makes the program work: `image` for a disk image,
// else `folder` (the path itself, or the folder of a driver file, written
// into `folderBuffer`). False when `path` is no drop: a DOS option, a host
// option, or nothing that exists.
bool TakeDrop(const char* path, const HostStartCalls& calls, const char** image,
              const char** folder, char* folderBuffer, uint16_t bufferSize);

// Shows what the run would work on and the menu, reads the key and returns
// the DOS option it chose ("/P", ...); Q, Esc or the end of the input end
// the program with exit code 0, a break with 255. `image` is nullptr for a
// host folder, `folder` the folder worked in; `decode` shows the image's
// names. Where there is no COMM.DRV, only Q is offered.
const char* AskForOption(const char* image, const char* folder, ShiftJisDecoder decode,
                         const HostStartCalls& calls);

// The menu's keys (only Q when `quitOnly`), after what was found has been
// shown: the DOS option the key chose, as AskForOption.
const char* AskForKey(bool quitOnly, const HostStartCalls& calls);

}  // namespace platform

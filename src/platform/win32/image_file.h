// The disk image named by --image, as the Windows program hands it to the
// image store (platform/stores/image_store.h).
#pragma once

#include <stdint.h>

#include "platform/stores/image_store.h"

namespace platform {

// Opens the image at `path` (UTF-8) for reading and writing, held by this
// program alone for the run; on a write-protected medium for reading only,
// so that the run stops where DOS stops there. 0 with `*image` set, else
// the exit code (kExitNoInput, kExitImageLocked) with one line, LF-ended,
// in `message`.
uint8_t OpenImageFile(const char* path, const ImageFile** image, char* message,
                      uint16_t messageSize);

}  // namespace platform

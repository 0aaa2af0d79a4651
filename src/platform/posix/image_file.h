// The disk image of --image as the POSIX program reaches it: pread and
// pwrite at offsets, fsync as the flush, and a lock held for the whole run.
#pragma once

#include <stdint.h>

#include "platform/stores/image_store.h"

namespace platform {

// Opens and locks `path`: 0 with `*image` set, or the exit code with one
// line in `message` (66 cannot be opened, 75 another program holds it).
// An image that cannot be opened for writing is opened for reading only.
uint8_t OpenImageFile(const char* path, const ImageFile** image, char* message,
                      uint16_t messageSize);

}  // namespace platform

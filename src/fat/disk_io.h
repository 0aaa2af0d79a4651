// The one door from the FAT layer down to the stored image: bytes at byte
// offsets of the image file, as FatFs's disk interface gives sectors. Each
// call returns kOk or a device status (a short transfer is a failure: an
// image has a fixed size).
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

struct DiskIo {
  Status (*read)(uint64_t offset, uint8_t* buffer, uint32_t count);
  Status (*write)(uint64_t offset, const uint8_t* buffer, uint32_t count);
  // Makes every write so far durable: between the stages of a change.
  Status (*flush)();
  uint64_t size;
  bool readOnly;  // writes would fail: the run stops where a write-protected disk does
};

}  // namespace fat

// The one door from the FAT layer down to the stored image: bytes at byte
// offsets of the image file, as FatFs's disk interface gives sectors. Each
// call returns kOk or a device status (a short transfer is a failure). The
// container writes past the file's end only where the format's own writers
// grow the file: a sector appended, a short hard disk written past its end.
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
  // The file's name as the user gave it (may hold a folder), or nullptr:
  // its extension picks the formats that have no magic.
  const char* name;
  // Memory for the sector cache to grow into as the run needs it, never
  // given back: `bytes` aligned for any type, or nullptr when there is no
  // more. nullptr for a platform that gives none.
  uint8_t* (*memory)(uint32_t bytes);
};

}  // namespace fat

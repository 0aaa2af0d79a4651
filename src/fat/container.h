// The container layer: the disk inside an image file, recognised by its
// content (an HDI, FDI or NHD header, a D88 floppy, a raw disk or volume),
// with the disk's geometry where the container records one. Everything
// above reads and writes disk bytes at disk offsets through here.
#pragma once

#include <stdint.h>

#include "fat/disk_io.h"
#include "fat/status.h"

namespace fat {

enum class ContainerKind : uint8_t { kRaw, kHdm, kHdi, kFdi, kNhd, kD88 };

struct DiskGeometry {
  uint32_t sectorSize;       // the disk's own sector size
  uint32_t sectorsPerTrack;  // 0 when the container records no geometry
  uint32_t heads;
  uint32_t cylinders;
};

// Recognises the container of `io` and checks its header against the file.
Status OpenContainer(const DiskIo* io);

ContainerKind Kind();
const DiskGeometry& Geometry();
uint64_t DiskBytes();
// Opened for reading only, or a floppy its container marks write-protected:
// the run stops where DOS on a write-protected disk stops.
bool DiskReadOnly();

// Disk bytes; a range past the disk's end is refused as kReadFault or
// kWriteFault without touching the image.
Status ReadDisk(uint64_t offset, uint8_t* buffer, uint32_t count);
Status WriteDisk(uint64_t offset, const uint8_t* buffer, uint32_t count);
Status FlushDisk();

}  // namespace fat

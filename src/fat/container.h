// The container layer: the disk inside an image file, recognised by its
// content (a header or a magic string), by the file's extension only for
// the formats that have no magic, else taken as a raw disk or volume; with
// the disk's geometry where the container records one. Everything above
// reads and writes disk bytes at disk offsets through here.
#pragma once

#include <stdint.h>

#include "fat/disk_io.h"
#include "fat/status.h"

namespace fat {

enum class ContainerKind : uint8_t {
  kRaw,
  kHdm,
  kHdi,
  kFdi,
  kNhd,
  kD88,
  kNfd0,  // T98-Next floppy, revision 0: one fixed table of sector IDs
  kNfd1,  // T98-Next floppy, revision 1: a block of sector IDs per track
  kDim,   // DIFC floppy: whole tracks, only those flagged stored
  kVfd,   // Virtual98 floppy: each sector by its own file offset
  kDcp,   // DCP/DCU floppy: whole tracks by a track map (no magic)
  kVhd,   // Virtual98 hard disk ("VHD1.00")
  kThd,   // T98 hard disk (no magic)
  kSlh,   // SL9821 hard disk ("HDIM")
  kHdn,   // headerless SCSI hard disk (no magic)
};

struct DiskGeometry {
  uint32_t sectorSize;       // the disk's own sector size
  uint32_t sectorsPerTrack;  // 0 when the container records no geometry
  uint32_t heads;
  uint32_t cylinders;
};

// Recognises the container of `io` and checks its header against the file.
// An image two formats could claim is refused (kContainerAmbiguous).
Status OpenContainer(const DiskIo* io);

// The two formats that claimed the image OpenContainer refused as
// ambiguous, as a phrase for the refusal line, in Japanese or in English.
const char* AmbiguousFormats(bool japanese);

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
// Memory the platform gives for the caches to grow into, or nullptr.
uint8_t* TakeDiskMemory(uint32_t bytes);

// False when part of the range has no place in the file that a write could
// take (a track a DIM or DCP file does not store): new clusters go
// elsewhere, so the file never grows in its middle.
bool DiskStored(uint64_t offset, uint32_t count);

}  // namespace fat

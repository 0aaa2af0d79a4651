// The partition layer: the volumes of a disk. A disk whose first sector is
// a FAT boot sector is one volume; a PC-98 hard disk (IPL1 in its first
// sector) has its entries in its second sector, placed in the disk's
// geometry; an IBM disk has four slots at 1BEh, and its extended
// partitions chain the logical drives.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint8_t kMaxPartitions = 32;

enum class TableKind : uint8_t { kNone, kPc98, kIbm };

enum class PartitionKind : uint8_t { kFat, kFat32, kOther };

struct Partition {
  uint64_t offset;  // disk bytes
  uint64_t length;
  PartitionKind kind;  // as its table types it; kFat for a PC-98 entry, found by content
  uint8_t number;      // as Linux numbers it: IBM slots 1 to 4, logical drives from 5;
                       // PC-98 entries in order from 1
};

// The first sector a PC-98 partition entry gives, counted from the disk's
// start in a geometry of `heads` heads and `perTrack` sectors a track.
uint64_t Pc98FirstSector(const uint8_t* entry, uint32_t heads, uint32_t perTrack);

// The disk's partitions in table order (IBM: the slots, then the logical
// drives); a table entry outside the disk, or a disk with neither a boot
// sector nor a table, is refused.
Status ReadPartitions(Partition* list, uint8_t* count, TableKind* table);

}  // namespace fat

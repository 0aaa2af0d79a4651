// The partition layer: the volumes of a disk. A disk whose first sector is
// a FAT boot sector is one volume; a PC-98 hard disk (IPL1 in its first
// sector) has up to 16 entries in its second sector, placed in the disk's
// geometry; an IBM disk has four entries at 1BEh.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint8_t kMaxPartitions = 16;

enum class TableKind : uint8_t { kNone, kPc98, kIbm };

struct Partition {
  uint64_t offset;  // disk bytes
  uint64_t length;
  bool fat32;  // an IBM entry typed FAT32
};

// The disk's volumes in table order; a table entry outside the disk, or a
// disk with neither a boot sector nor a table, is refused.
Status ReadPartitions(Partition* list, uint8_t* count, TableKind* table);

// True when `sector` (at least 32 bytes) starts with a FAT boot sector's
// parameter block of a sector size DOS uses.
bool LooksLikeBootSector(const uint8_t* sector);

}  // namespace fat

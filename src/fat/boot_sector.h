// The one reading of a FAT boot sector: the partition layer asks whether a
// sector is one, the volume layer takes the volume's shape from it.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;

// A FAT12 or FAT16 volume as its boot sector lays it out. Offsets are
// volume bytes.
struct BootSector {
  uint32_t sectorBytes;
  uint32_t clusterBytes;
  uint8_t fatCopies;
  uint32_t fatOffset;
  uint32_t fatBytes;      // one copy
  uint32_t usedFatBytes;  // the bytes of a copy that hold entries of clusters
  uint64_t rootOffset;
  uint32_t rootEntries;
  uint64_t dataOffset;
  uint32_t lastCluster;  // clusters are numbered 2 up to it
  bool fat12;
  char label[12];  // without its trailing spaces; empty when it gives none
};

// True when `sector` (at least kBootProbeBytes bytes) starts with a FAT boot
// sector's parameter block of a sector size DOS uses.
bool LooksLikeBootSector(const uint8_t* sector);

// The volume of `volumeBytes` that `sector` (kBootReadBytes bytes) lays
// out: kNotFat for another file system, kFat32 for FAT32, kVolumeDamaged
// when the areas it gives do not fit the volume.
Status DecodeBootSector(const uint8_t* sector, uint64_t volumeBytes, BootSector* boot);

}  // namespace fat

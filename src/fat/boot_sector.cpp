#include "fat/boot_sector.h"

#include "fat/bytes.h"
#include "fat/layout.h"

namespace fat {
namespace {

constexpr uint32_t kRootEntryBytes = 32;
constexpr uint8_t kMaxFatCopies = 2;
constexpr uint8_t kNtfsName[] = {'N', 'T', 'F', 'S'};

void TakeLabel(const uint8_t* sector, char* label) {
  uint32_t n = 0;
  if (sector[kBootExtendedMark] == kBootExtended) {
    for (; n < kBootLabelBytes; ++n) label[n] = static_cast<char>(sector[kBootLabel + n]);
    while (n > 0 && label[n - 1] == ' ') --n;
  }
  label[n] = 0;
}

}  // namespace

bool LooksLikeBootSector(const uint8_t* s) {
  const uint8_t perCluster = s[kBootSectorsPerCluster];
  const uint8_t copies = s[kBootFatCount];
  const bool clusterOk = perCluster != 0 && (perCluster & (perCluster - 1)) == 0;
  return IsDosSectorSize(Le16(s + kBootSectorBytes)) && clusterOk &&
         Le16(s + kBootReservedSectors) != 0 && copies != 0 && copies <= kMaxFatCopies &&
         s[kBootMedia] >= kLowestMedia;
}

Status DecodeBootSector(const uint8_t* s, uint64_t volumeBytes, BootSector* b) {
  *b = {};
  if (SameBytes(s + kBootOemName, kNtfsName, sizeof(kNtfsName))) return kNotFat;
  if (!LooksLikeBootSector(s)) return kNotFat;
  const uint8_t perCluster = s[kBootSectorsPerCluster];
  b->sectorBytes = Le16(s + kBootSectorBytes);
  b->clusterBytes = b->sectorBytes * perCluster;
  const uint32_t reserved = Le16(s + kBootReservedSectors);
  b->fatCopies = s[kBootFatCount];
  b->rootEntries = Le16(s + kBootRootEntries);
  uint32_t sectors = Le16(s + kBootSectors16);
  if (sectors == 0) sectors = Le32(s + kBootSectors32);
  const uint32_t fatSectors = Le16(s + kBootFatSectors);
  if (fatSectors == 0 || b->rootEntries == 0) return kFat32;
  const uint32_t rootSectors =
      (b->rootEntries * kRootEntryBytes + b->sectorBytes - 1) / b->sectorBytes;
  const uint32_t dataSector = reserved + b->fatCopies * fatSectors + rootSectors;
  if (static_cast<uint64_t>(sectors) * b->sectorBytes > volumeBytes || dataSector >= sectors) {
    return kVolumeDamaged;
  }
  const uint32_t clusters = (sectors - dataSector) / perCluster;
  if (clusters > kMaxFat16Clusters) return kFat32;
  b->fat12 = clusters <= kMaxFat12Clusters;
  b->lastCluster = clusters + 1;
  b->fatOffset = reserved * b->sectorBytes;
  b->fatBytes = fatSectors * b->sectorBytes;
  b->usedFatBytes = b->fat12 ? (clusters + 2) * 3 / 2 + 1 : (clusters + 2) * 2;
  if (b->fatBytes < b->usedFatBytes) return kVolumeDamaged;
  b->rootOffset = b->fatOffset + static_cast<uint64_t>(b->fatCopies) * b->fatBytes;
  b->dataOffset = static_cast<uint64_t>(dataSector) * b->sectorBytes;
  TakeLabel(s, b->label);
  return kOk;
}

}  // namespace fat

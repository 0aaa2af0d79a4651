#include "fat/partitions.h"

#include "fat/bytes.h"
#include "fat/container.h"

namespace fat {
namespace {

constexpr uint8_t kIpl1[] = {'I', 'P', 'L', '1'};
constexpr uint32_t kIplAt = 4;
constexpr uint32_t kPc98EntryBytes = 32;
constexpr uint32_t kIbmTable = 0x1BE;
constexpr uint32_t kIbmSignatureAt = 510;
constexpr uint32_t kIbmSectorBytes = 512;
constexpr uint8_t kIbmFatTypes[] = {0x01, 0x04, 0x06, 0x0E};
constexpr uint8_t kIbmFat32Types[] = {0x0B, 0x0C};

// PC-98 entries: start sector/head/cylinder at 8, end at 12; a partition
// ends with its end cylinder.
Status ReadPc98(Partition* list, uint8_t* count) {
  const DiskGeometry& g = Geometry();
  if (g.sectorsPerTrack == 0) return kPartitionDamaged;
  uint8_t table[kMaxPartitions * kPc98EntryBytes];
  const Status s = ReadDisk(g.sectorSize, table, sizeof(table));
  if (s != kOk) return s;
  const uint64_t track = static_cast<uint64_t>(g.sectorSize) * g.sectorsPerTrack;
  for (uint8_t i = 0; i < kMaxPartitions; ++i) {
    const uint8_t* e = table + i * kPc98EntryBytes;
    if (e[0] == 0 && e[1] == 0) continue;
    const uint64_t start = (static_cast<uint64_t>(Le16(e + 10)) * g.heads + e[9]) * track +
                           static_cast<uint64_t>(e[8]) * g.sectorSize;
    const uint64_t end = (static_cast<uint64_t>(Le16(e + 14)) + 1) * g.heads * track;
    if (start >= end || end > DiskBytes()) return kPartitionDamaged;
    list[(*count)++] = {start, end - start, false};
  }
  return kOk;
}

Status ReadIbm(const uint8_t* sector, Partition* list, uint8_t* count) {
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t* e = sector + kIbmTable + i * 16;
    const uint8_t type = e[4];
    bool fat = false;
    bool fat32 = false;
    for (uint8_t t : kIbmFatTypes) fat = fat || type == t;
    for (uint8_t t : kIbmFat32Types) fat32 = fat32 || type == t;
    if (type == 0) continue;
    const uint64_t start = static_cast<uint64_t>(Le32(e + 8)) * kIbmSectorBytes;
    const uint64_t length = static_cast<uint64_t>(Le32(e + 12)) * kIbmSectorBytes;
    if (length == 0 || start + length > DiskBytes()) return kPartitionDamaged;
    if (fat || fat32) list[(*count)++] = {start, length, fat32};
  }
  return kOk;
}

}  // namespace

bool LooksLikeBootSector(const uint8_t* s) {
  const uint16_t bytes = Le16(s + 11);
  const uint8_t perCluster = s[13];
  const bool sizeOk = bytes == 256 || bytes == 512 || bytes == 1024 || bytes == 2048;
  const bool clusterOk = perCluster != 0 && (perCluster & (perCluster - 1)) == 0;
  return sizeOk && clusterOk && Le16(s + 14) != 0 && s[16] != 0 && s[16] <= 2 && s[21] >= 0xF0;
}

Status ReadPartitions(Partition* list, uint8_t* count, TableKind* table) {
  *count = 0;
  *table = TableKind::kNone;
  uint8_t sector[kIbmSectorBytes];
  if (DiskBytes() < sizeof(sector)) return kNotAContainer;
  const Status s = ReadDisk(0, sector, sizeof(sector));
  if (s != kOk) return s;
  if (SameBytes(sector + kIplAt, kIpl1, sizeof(kIpl1))) {
    *table = TableKind::kPc98;
    return ReadPc98(list, count);
  }
  if (LooksLikeBootSector(sector)) {
    list[(*count)++] = {0, DiskBytes(), false};
    return kOk;
  }
  if (sector[kIbmSignatureAt] == 0x55 && sector[kIbmSignatureAt + 1] == 0xAA) {
    *table = TableKind::kIbm;
    return ReadIbm(sector, list, count);
  }
  return kNotAContainer;
}

}  // namespace fat

#include "fat/volume.h"

#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/partitions.h"

namespace fat {
namespace {

constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;
constexpr uint32_t kWindowBytes = 4096;
constexpr uint32_t kBootBytes = 64;
constexpr uint8_t kNtfsName[] = {'N', 'T', 'F', 'S'};

uint64_t volumeOffset = 0;
uint32_t sectorBytes = 0;
uint32_t clusterBytes = 0;
uint32_t fatOffset = 0;  // volume bytes
uint32_t fatBytes = 0;
uint8_t fatCopies = 0;
uint64_t rootOffset = 0;
uint32_t rootEntries = 0;
uint64_t dataOffset = 0;
uint32_t lastCluster = 0;
bool fat12 = false;
uint32_t freeClusters = 0;
uint32_t freeHint = 2;
uint32_t mounts = 0;

// One window of the first FAT copy, for the reads; writes go through it to
// every copy.
uint8_t window[kWindowBytes];
uint32_t windowStart = 0;
uint32_t windowBytes = 0;

Status FatByteAt(uint32_t index, uint8_t* value) {
  if (index >= fatBytes) return kVolumeDamaged;
  if (index < windowStart || index >= windowStart + windowBytes) {
    windowStart = index - index % kWindowBytes;
    uint32_t n = fatBytes - windowStart;
    if (n > kWindowBytes) n = kWindowBytes;
    windowBytes = 0;
    const Status s = ReadVolume(fatOffset + windowStart, window, n);
    if (s != kOk) return s;
    windowBytes = n;
  }
  *value = window[index - windowStart];
  return kOk;
}

uint32_t RawEntry(uint32_t cluster, const uint8_t* pair) {
  const uint16_t v = Le16(pair);
  if (!fat12) return v;
  return (cluster & 1) ? (v >> 4) : (v & 0xFFF);
}

uint32_t EntryByte(uint32_t cluster) { return fat12 ? cluster + cluster / 2 : cluster * 2; }

Status ReadRaw(uint32_t cluster, uint32_t* raw, uint8_t* pair) {
  const uint32_t at = EntryByte(cluster);
  Status s = FatByteAt(at, pair);
  if (s == kOk) s = FatByteAt(at + 1, pair + 1);
  *raw = RawEntry(cluster, pair);
  return s;
}

uint32_t Meaning(uint32_t raw) {
  const uint32_t top = fat12 ? 0xFFF : 0xFFFF;
  if (raw >= top - 7) return kEndOfChain;
  if (raw == top - 8) return kBadCluster;
  return raw;
}

// Compares the FAT copies and counts the free clusters of the first, a
// chunk at a time. A chunk is a multiple of 3 bytes, so that no FAT12
// entry straddles two.
constexpr uint32_t kChunkBytes = 3 * kWindowBytes;
uint8_t chunk[kChunkBytes];
uint8_t otherChunk[kChunkBytes];

Status CheckFats() {
  freeClusters = 0;
  for (uint32_t at = 0; at < fatBytes; at += kChunkBytes) {
    uint32_t n = fatBytes - at;
    if (n > kChunkBytes) n = kChunkBytes;
    Status s = ReadVolume(fatOffset + at, chunk, n);
    for (uint8_t copy = 1; copy < fatCopies && s == kOk; ++copy) {
      s = ReadVolume(fatOffset + copy * fatBytes + at, otherChunk, n);
      if (s == kOk && !SameBytes(chunk, otherChunk, n)) s = kFatCopiesDiffer;
    }
    if (s != kOk) return s;
    uint32_t c = fat12 ? at / 3 * 2 : at / 2;
    if (c < 2) c = 2;
    for (; c <= lastCluster && EntryByte(c) + 1 < at + n; ++c) {
      if (RawEntry(c, chunk + (EntryByte(c) - at)) == kFreeCluster) ++freeClusters;
    }
  }
  return kOk;
}

}  // namespace

Status MountVolume(uint64_t offset, uint64_t length) {
  ++mounts;
  volumeOffset = offset;
  windowBytes = 0;
  fatBytes = 0;
  freeHint = 2;
  uint8_t boot[kBootBytes];
  if (length < sizeof(boot)) return kNotFat;
  Status s = ReadDisk(offset, boot, sizeof(boot));
  if (s != kOk) return s;
  if (SameBytes(boot + 3, kNtfsName, sizeof(kNtfsName))) return kNotFat;
  if (!LooksLikeBootSector(boot)) return kNotFat;
  sectorBytes = Le16(boot + 11);
  clusterBytes = sectorBytes * boot[13];
  const uint32_t reserved = Le16(boot + 14);
  fatCopies = boot[16];
  rootEntries = Le16(boot + 17);
  uint32_t sectors = Le16(boot + 19);
  if (sectors == 0) sectors = Le32(boot + 32);
  const uint32_t fatSectors = Le16(boot + 22);
  if (fatSectors == 0 || rootEntries == 0) return kFat32;
  const uint32_t rootSectors = (rootEntries * 32 + sectorBytes - 1) / sectorBytes;
  const uint32_t dataSector = reserved + fatCopies * fatSectors + rootSectors;
  if (static_cast<uint64_t>(sectors) * sectorBytes > length || dataSector >= sectors) {
    return kVolumeDamaged;
  }
  const uint32_t clusters = (sectors - dataSector) / boot[13];
  if (clusters > kMaxFat16Clusters) return kFat32;
  fat12 = clusters <= kMaxFat12Clusters;
  lastCluster = clusters + 1;
  fatOffset = reserved * sectorBytes;
  fatBytes = fatSectors * sectorBytes;
  const uint32_t needed = fat12 ? (clusters + 2) * 3 / 2 + 1 : (clusters + 2) * 2;
  if (fatBytes < needed) return kVolumeDamaged;
  rootOffset = fatOffset + static_cast<uint64_t>(fatCopies) * fatBytes;
  dataOffset = static_cast<uint64_t>(dataSector) * sectorBytes;
  return CheckFats();
}

uint32_t MountNumber() { return mounts; }
uint32_t SectorBytes() { return sectorBytes; }
uint32_t ClusterBytes() { return clusterBytes; }
uint32_t LastCluster() { return lastCluster; }
uint32_t FreeClusters() { return freeClusters; }
bool IsFat12() { return fat12; }
uint64_t RootOffset() { return rootOffset; }
uint32_t RootEntries() { return rootEntries; }
uint64_t ClusterOffset(uint32_t cluster) {
  return dataOffset + static_cast<uint64_t>(cluster - 2) * clusterBytes;
}

Status NextCluster(uint32_t cluster, uint32_t* next) {
  uint32_t raw = 0;
  uint8_t pair[2];
  const Status s = ReadRaw(cluster, &raw, pair);
  *next = Meaning(raw);
  return s;
}

Status SetNextCluster(uint32_t cluster, uint32_t next) {
  uint32_t raw = 0;
  uint8_t pair[2];
  Status s = ReadRaw(cluster, &raw, pair);
  if (s != kOk) return s;
  const uint32_t was = Meaning(raw);
  uint32_t value = next == kEndOfChain ? 0xFFFF : next;
  if (fat12) {
    value &= 0xFFF;
    const uint16_t old = Le16(pair);
    PutLe16(pair, static_cast<uint16_t>((cluster & 1) ? (old & 0x000F) | (value << 4)
                                                      : (old & 0xF000) | value));
  } else {
    PutLe16(pair, static_cast<uint16_t>(value));
  }
  // The window and the free count take the new entry before any copy is
  // written, and every copy is tried even after one fails: a FAT12 entry
  // shares its bytes with its neighbours, whose later writes carry these
  // bytes from the window, so a window left behind by a failed write would
  // put half of this entry back.
  const uint32_t at = EntryByte(cluster);
  for (uint32_t i = 0; i < 2; ++i) {
    if (at + i >= windowStart && at + i < windowStart + windowBytes)
      window[at + i - windowStart] = pair[i];
  }
  if (was == kFreeCluster && next != kFreeCluster) --freeClusters;
  if (was != kFreeCluster && next == kFreeCluster) {
    ++freeClusters;
    if (cluster < freeHint) freeHint = cluster;
  }
  Status first = kOk;
  for (uint8_t copy = 0; copy < fatCopies; ++copy) {
    s = WriteVolume(fatOffset + copy * fatBytes + at, pair, 2);
    if (first == kOk) first = s;
  }
  return first;
}

Status FindFreeCluster(uint32_t* cluster) {
  *cluster = 0;
  for (uint32_t c = freeHint; c <= lastCluster; ++c) {
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    // Only a cluster the image stores: a floppy that keeps some tracks out
    // of its file gets its new files on the tracks it keeps.
    if (next == kFreeCluster && DiskStored(volumeOffset + ClusterOffset(c), clusterBytes)) {
      *cluster = c;
      freeHint = c;
      return kOk;
    }
  }
  freeHint = lastCluster + 1;
  return kOk;
}

Status ReadVolume(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return ReadDisk(volumeOffset + offset, buffer, count);
}

Status WriteVolume(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return WriteDisk(volumeOffset + offset, buffer, count);
}

}  // namespace fat

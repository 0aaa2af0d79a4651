#include "fat/volume.h"

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/layout.h"
#include "fat/sector_cache.h"

namespace fat {
namespace {

// The entries a FAT16 can use, two bytes each.
constexpr uint32_t kMaxFatBytes = (kMaxFat16Clusters + 2) * 2;

uint64_t volumeOffset = 0;
BootSector shape = {};
bool copiesDiffer = false;
uint32_t freeClusters = 0;
uint32_t freeHint = 2;
uint32_t mounts = 0;

// The first FAT copy, as DOS uses it: read once at the mount; every change
// goes into it and then to every copy.
uint8_t fat[kMaxFatBytes];
// The bytes of it changed since the copies were last written.
constexpr uint32_t kClean = 0xFFFFFFFF;
uint32_t dirtyFrom = kClean;
uint32_t dirtyTo = 0;

uint32_t RawEntry(uint32_t cluster, const uint8_t* pair) {
  const uint16_t v = Le16(pair);
  if (!shape.fat12) return v;
  return (cluster & 1) ? (v >> 4) : (v & 0xFFF);
}

uint32_t EntryByte(uint32_t cluster) { return shape.fat12 ? cluster + cluster / 2 : cluster * 2; }

uint32_t Meaning(uint32_t raw) {
  const uint32_t top = shape.fat12 ? 0xFFF : 0xFFFF;
  if (raw >= top - 7) return kEndOfChain;
  if (raw == top - 8) return kBadCluster;
  return raw;
}

// Reads the first copy and compares the others with it a chunk at a time,
// then counts the free clusters.
constexpr uint32_t kChunkBytes = 16 * 1024;
uint8_t otherChunk[kChunkBytes];

Status ReadFats() {
  Status s = ReadDisk(volumeOffset + shape.fatOffset, fat, shape.usedFatBytes);
  copiesDiffer = false;
  for (uint8_t copy = 1; copy < shape.fatCopies && s == kOk; ++copy) {
    for (uint32_t at = 0; at < shape.usedFatBytes && s == kOk; at += kChunkBytes) {
      uint32_t n = shape.usedFatBytes - at;
      if (n > kChunkBytes) n = kChunkBytes;
      s = ReadDisk(volumeOffset + shape.fatOffset + copy * shape.fatBytes + at, otherChunk, n);
      if (s == kOk && !SameBytes(fat + at, otherChunk, n)) copiesDiffer = true;
    }
  }
  if (s != kOk) return s;
  freeClusters = 0;
  for (uint32_t c = 2; c <= shape.lastCluster; ++c) {
    if (RawEntry(c, fat + EntryByte(c)) == kFreeCluster) ++freeClusters;
  }
  return kOk;
}

}  // namespace

Status MountVolume(uint64_t offset, uint64_t length) {
  ++mounts;
  volumeOffset = offset;
  dirtyFrom = kClean;
  dirtyTo = 0;
  freeHint = 2;
  shape = {};
  uint8_t boot[kBootReadBytes];
  if (length < sizeof(boot)) return kNotFat;
  const Status s = ReadDisk(offset, boot, sizeof(boot));
  if (s != kOk) return s;
  const Status decoded = DecodeBootSector(boot, length, &shape);
  if (decoded != kOk) return decoded;
  ResetSectorCache(offset, shape.sectorBytes);
  return ReadFats();
}

uint32_t MountNumber() { return mounts; }
uint32_t SectorBytes() { return shape.sectorBytes; }
uint32_t ClusterBytes() { return shape.clusterBytes; }
uint32_t LastCluster() { return shape.lastCluster; }
uint32_t FreeClusters() { return freeClusters; }
bool IsFat12() { return shape.fat12; }
bool FatCopiesDiffer() { return copiesDiffer; }
const char* VolumeLabel() { return shape.label; }
uint64_t RootOffset() { return shape.rootOffset; }
uint32_t RootEntries() { return shape.rootEntries; }
uint64_t ClusterOffset(uint32_t cluster) {
  return shape.dataOffset + static_cast<uint64_t>(cluster - 2) * shape.clusterBytes;
}

Status NextCluster(uint32_t cluster, uint32_t* next) {
  *next = kEndOfChain;
  if (cluster < 2 || cluster > shape.lastCluster) return kVolumeDamaged;
  *next = Meaning(RawEntry(cluster, fat + EntryByte(cluster)));
  return kOk;
}

Status SetNextCluster(uint32_t cluster, uint32_t next) {
  if (cluster < 2 || cluster > shape.lastCluster) return kVolumeDamaged;
  const uint32_t at = EntryByte(cluster);
  uint8_t* pair = fat + at;
  const uint32_t was = Meaning(RawEntry(cluster, pair));
  uint32_t value = next == kEndOfChain ? 0xFFFF : next;
  if (shape.fat12) {
    value &= 0xFFF;
    const uint16_t old = Le16(pair);
    PutLe16(pair, static_cast<uint16_t>((cluster & 1) ? (old & 0x000F) | (value << 4)
                                                      : (old & 0xF000) | value));
  } else {
    PutLe16(pair, static_cast<uint16_t>(value));
  }
  // The FAT in memory and the free count take the new entry at once; the
  // copies get it at the next sync, after the data it chains is durable.
  if (was == kFreeCluster && next != kFreeCluster) --freeClusters;
  if (was != kFreeCluster && next == kFreeCluster) {
    ++freeClusters;
    if (cluster < freeHint) freeHint = cluster;
  }
  if (at < dirtyFrom) dirtyFrom = at;
  if (at + 2 > dirtyTo) dirtyTo = at + 2;
  return kOk;
}

Status SyncVolume() {
  Status s = kOk;
  if (dirtyFrom < dirtyTo) {
    const uint32_t from = dirtyFrom;
    const uint32_t count = dirtyTo - dirtyFrom;
    dirtyFrom = kClean;
    dirtyTo = 0;
    // Every copy gets the first copy's bytes, in the stage of the data the
    // chains hold: until an entry points at a new chain, a cut anywhere in
    // it leaves at worst lost clusters. Every copy is tried even after one
    // fails.
    for (uint8_t copy = 0; copy < shape.fatCopies; ++copy) {
      const Status w =
          WriteVolume(shape.fatOffset + copy * shape.fatBytes + from, fat + from, count);
      if (s == kOk) s = w;
    }
  }
  const Status flushed = FlushDisk();
  return s == kOk ? flushed : s;
}

Status FindFreeCluster(uint32_t* cluster) {
  *cluster = 0;
  for (uint32_t c = freeHint; c <= shape.lastCluster; ++c) {
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    // Only a cluster the image stores: a floppy that keeps some tracks out
    // of its file gets its new files on the tracks it keeps.
    if (next == kFreeCluster && DiskStored(volumeOffset + ClusterOffset(c), shape.clusterBytes)) {
      *cluster = c;
      freeHint = c;
      return kOk;
    }
  }
  freeHint = shape.lastCluster + 1;
  return kOk;
}

Status ReadVolume(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return CachedRead(volumeOffset + offset, buffer, count);
}

Status WriteVolume(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return CachedWrite(volumeOffset + offset, buffer, count);
}

}  // namespace fat

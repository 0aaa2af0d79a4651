#include "fat/volume.h"

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/layout.h"
#include "fat/sector_cache.h"

namespace fat {
namespace {

constexpr uint32_t kClean = 0xFFFFFFFF;

Volume* inUse = nullptr;
uint32_t mounts = 0;

uint32_t RawEntry(uint32_t cluster, const uint8_t* pair) {
  const uint16_t word = Le16(pair);
  if (!inUse->shape.fat12) return word;
  return (cluster & 1) ? (word >> 4) : (word & 0xFFF);
}

uint32_t EntryByte(uint32_t cluster) {
  return inUse->shape.fat12 ? cluster + cluster / 2 : cluster * 2;
}

uint32_t Meaning(uint32_t raw) {
  const uint32_t top = inUse->shape.fat12 ? 0xFFF : 0xFFFF;
  if (raw >= top - 7) return kEndOfChain;
  if (raw == top - 8) return kBadCluster;
  return raw;
}

// Reads the first copy and compares the others with it a chunk at a time
// (read into a work area), then counts the free clusters.
constexpr uint32_t kChunkBytes = 16 * 1024;
uint8_t otherChunk[kChunkBytes];

Status ReadFats() {
  Volume& v = *inUse;
  Status s = ReadDisk(v.offset + v.shape.fatOffset, v.fat, v.shape.usedFatBytes);
  v.copiesDiffer = false;
  for (uint8_t copy = 1; copy < v.shape.fatCopies && s == kOk; ++copy) {
    for (uint32_t at = 0; at < v.shape.usedFatBytes && s == kOk; at += kChunkBytes) {
      uint32_t n = v.shape.usedFatBytes - at;
      if (n > kChunkBytes) n = kChunkBytes;
      s = ReadDisk(v.offset + v.shape.fatOffset + copy * v.shape.fatBytes + at, otherChunk, n);
      if (s == kOk && !SameBytes(v.fat + at, otherChunk, n)) v.copiesDiffer = true;
    }
  }
  if (s != kOk) return s;
  v.freeClusters = 0;
  for (uint32_t c = 2; c <= v.shape.lastCluster; ++c) {
    if (RawEntry(c, v.fat + EntryByte(c)) == kFreeCluster) ++v.freeClusters;
  }
  return kOk;
}

}  // namespace

Status MountVolume(Volume* volume, uint64_t offset, uint64_t length) {
  inUse = volume;
  Volume& v = *volume;
  v.mount = ++mounts;
  v.offset = offset;
  v.dirtyFrom = kClean;
  v.dirtyTo = 0;
  v.freeHint = 2;
  v.walkedMount = 0;
  v.shape = {};
  uint8_t boot[kBootReadBytes];
  if (length < sizeof(boot)) return kNotFat;
  const Status s = ReadDisk(offset, boot, sizeof(boot));
  if (s != kOk) return s;
  const Status decoded = DecodeBootSector(boot, length, &v.shape);
  if (decoded != kOk) return decoded;
  ResetSectorCache(offset, v.shape.sectorBytes);
  return ReadFats();
}

void UseVolume(Volume* volume) {
  if (inUse == volume) return;
  inUse = volume;
  ResetSectorCache(volume->offset, volume->shape.sectorBytes);
}

Volume& VolumeInUse() { return *inUse; }
uint32_t MountNumber() { return inUse->mount; }
uint32_t SectorBytes() { return inUse->shape.sectorBytes; }
uint32_t ClusterBytes() { return inUse->shape.clusterBytes; }
uint32_t LastCluster() { return inUse->shape.lastCluster; }
uint32_t FreeClusters() { return inUse->freeClusters; }
bool IsFat12() { return inUse->shape.fat12; }
bool FatCopiesDiffer() { return inUse->copiesDiffer; }
const char* VolumeLabel() { return inUse->shape.label; }
uint64_t RootOffset() { return inUse->shape.rootOffset; }
uint32_t RootEntries() { return inUse->shape.rootEntries; }
uint64_t ClusterOffset(uint32_t cluster) {
  Volume& v = *inUse;
  return v.shape.dataOffset + static_cast<uint64_t>(cluster - 2) * v.shape.clusterBytes;
}

Status NextCluster(uint32_t cluster, uint32_t* next) {
  Volume& v = *inUse;
  *next = kEndOfChain;
  if (cluster < 2 || cluster > v.shape.lastCluster) return kVolumeDamaged;
  *next = Meaning(RawEntry(cluster, v.fat + EntryByte(cluster)));
  return kOk;
}

Status SetNextCluster(uint32_t cluster, uint32_t next) {
  Volume& v = *inUse;
  if (cluster < 2 || cluster > v.shape.lastCluster) return kVolumeDamaged;
  const uint32_t at = EntryByte(cluster);
  uint8_t* pair = v.fat + at;
  const uint32_t was = Meaning(RawEntry(cluster, pair));
  uint32_t value = next == kEndOfChain ? 0xFFFF : next;
  if (v.shape.fat12) {
    value &= 0xFFF;
    const uint16_t old = Le16(pair);
    PutLe16(pair, static_cast<uint16_t>((cluster & 1) ? (old & 0x000F) | (value << 4)
                                                      : (old & 0xF000) | value));
  } else {
    PutLe16(pair, static_cast<uint16_t>(value));
  }
  // The FAT in memory and the free count take the new entry at once; the
  // copies get it at the next sync, after the data it chains is durable.
  if (was == kFreeCluster && next != kFreeCluster) --v.freeClusters;
  if (was != kFreeCluster && next == kFreeCluster) {
    ++v.freeClusters;
    if (cluster < v.freeHint) v.freeHint = cluster;
  }
  if (at < v.dirtyFrom) v.dirtyFrom = at;
  if (at + 2 > v.dirtyTo) v.dirtyTo = at + 2;
  return kOk;
}

Status SyncVolume() {
  Volume& v = *inUse;
  Status s = kOk;
  if (v.dirtyFrom < v.dirtyTo) {
    const uint32_t from = v.dirtyFrom;
    const uint32_t count = v.dirtyTo - v.dirtyFrom;
    v.dirtyFrom = kClean;
    v.dirtyTo = 0;
    // Every copy gets the first copy's bytes, in the stage of the data the
    // chains hold: until an entry points at a new chain, a cut anywhere in
    // it leaves at worst lost clusters. Every copy is tried even after one
    // fails.
    for (uint8_t copy = 0; copy < v.shape.fatCopies; ++copy) {
      const Status w =
          WriteVolume(v.shape.fatOffset + copy * v.shape.fatBytes + from, v.fat + from, count);
      if (s == kOk) s = w;
    }
  }
  const Status flushed = FlushDisk();
  return s == kOk ? flushed : s;
}

Status FindFreeCluster(uint32_t* cluster) {
  Volume& v = *inUse;
  *cluster = 0;
  for (uint32_t c = v.freeHint; c <= v.shape.lastCluster; ++c) {
    uint32_t next = 0;
    const Status s = NextCluster(c, &next);
    if (s != kOk) return s;
    // Only a cluster the image stores: a floppy that keeps some tracks out
    // of its file gets its new files on the tracks it keeps.
    if (next == kFreeCluster && DiskStored(v.offset + ClusterOffset(c), v.shape.clusterBytes)) {
      *cluster = c;
      v.freeHint = c;
      return kOk;
    }
  }
  v.freeHint = v.shape.lastCluster + 1;
  return kOk;
}

Status ReadVolume(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return CachedRead(inUse->offset + offset, buffer, count);
}

Status WriteVolume(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return CachedWrite(inUse->offset + offset, buffer, count);
}

}  // namespace fat

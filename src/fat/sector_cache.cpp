#include "fat/sector_cache.h"

#include "fat/bytes.h"
#include "fat/container.h"

namespace fat {
namespace {

constexpr uint32_t kPoolBytes = 256 * 1024;  // the pool's own
// Sectors the pool may hold: more than the largest folder (65,536 entries)
// has, at any sector size.
constexpr uint32_t kMaxSlots = 16384;
constexpr uint64_t kNoSector = ~static_cast<uint64_t>(0);
// The index from a sector's number to its slot: a chain of slots for each
// bucket, the sector number's low bits.
constexpr uint32_t kBuckets = kMaxSlots;
constexpr uint16_t kNoSlot = 0xFFFF;
static_assert(kMaxSlots < kNoSlot, "a slot number fits the index");

struct SectorCache {
  uint8_t pool[kPoolBytes];
  // A sector each, past the pool's, that the platform gave as the run
  // needed them; kept for the next mount of the same sector size.
  uint8_t* given[kMaxSlots];
  uint32_t givenCount;
  uint32_t givenSize;
  uint64_t slotSector[kMaxSlots];  // disk offset of the slot's sector, kNoSector when empty
  uint32_t slotUsed[kMaxSlots];    // the use count when the slot was last used
  uint16_t bucketFirst[kBuckets];  // the first slot of the bucket's chain
  uint16_t slotNext[kMaxSlots];    // the next slot in the chain of its bucket
  uint32_t neverUsed;              // slots from here on have held no sector since the reset
  uint32_t own;                    // slots in the pool
  uint32_t slots;                  // 0 before the first mount
  uint32_t sectorSize;
  uint32_t sectorShift;  // sectorSize is 1 << sectorShift
  uint64_t grid;         // a sector start: the volume's first byte
  uint32_t uses;
};
SectorCache cache = {};

uint8_t* SlotBytes(uint32_t slot) {
  return slot < cache.own ? cache.pool + slot * cache.sectorSize : cache.given[slot - cache.own];
}

// The start of the sector holding disk byte `offset`; sector sizes are
// powers of two.
uint64_t SectorOf(uint64_t offset) {
  if (offset < cache.grid) return kNoSector;
  return cache.grid + ((offset - cache.grid) & ~static_cast<uint64_t>(cache.sectorSize - 1));
}

uint16_t& Bucket(uint64_t sector) {
  // The low bits of the sector's number, from the low 32 bits of its offset.
  const uint32_t low = static_cast<uint32_t>(sector - cache.grid);
  return cache.bucketFirst[(low >> cache.sectorShift) % kBuckets];
}

uint32_t Find(uint64_t sector) {
  for (uint16_t s = Bucket(sector); s != kNoSlot; s = cache.slotNext[s]) {
    if (cache.slotSector[s] == sector) return s;
  }
  return cache.slots;
}

// Empties slot `s`, taking it out of its bucket's chain.
void Drop(uint32_t s) {
  if (cache.slotSector[s] == kNoSector) return;
  uint16_t* link = &Bucket(cache.slotSector[s]);
  while (*link != s) link = &cache.slotNext[*link];
  *link = cache.slotNext[s];
  cache.slotSector[s] = kNoSector;
}

// A slot that has held no sector; when every slot has, one the platform
// gives, so that each sector the run needs is read once; only when it gives
// none, a slot emptied by a failed write or else the one used longest ago.
uint32_t Victim() {
  if (cache.neverUsed < cache.slots) return cache.neverUsed++;
  uint8_t* more = cache.slots < kMaxSlots ? TakeDiskMemory(cache.sectorSize) : nullptr;
  if (more != nullptr) {
    cache.given[cache.givenCount++] = more;
    cache.neverUsed = ++cache.slots;
    return cache.slots - 1;
  }
  uint32_t oldest = 0;
  for (uint32_t s = 0; s < cache.slots; ++s) {
    if (cache.slotSector[s] == kNoSector) return s;
    if (cache.slotUsed[s] < cache.slotUsed[oldest]) oldest = s;
  }
  return oldest;
}

// Reads the sector at `sector` into a slot.
Status Load(uint64_t sector, uint32_t* slot) {
  const uint32_t s = Victim();
  Drop(s);
  const Status status = ReadDisk(sector, SlotBytes(s), cache.sectorSize);
  if (status != kOk) return status;
  cache.slotSector[s] = sector;
  uint16_t& first = Bucket(sector);
  cache.slotNext[s] = first;
  first = static_cast<uint16_t>(s);
  *slot = s;
  return kOk;
}

}  // namespace

void ResetSectorCache(uint64_t origin, uint32_t sectorBytes) {
  // Sectors given at another size do not fit: the platform keeps them.
  if (sectorBytes != cache.givenSize) cache.givenCount = 0;
  cache.givenSize = sectorBytes;
  cache.sectorSize = sectorBytes;
  cache.sectorShift = 0;
  while ((1u << cache.sectorShift) < sectorBytes) ++cache.sectorShift;
  cache.own = kPoolBytes / sectorBytes;
  cache.slots = cache.own + cache.givenCount;
  cache.grid = origin;
  cache.neverUsed = 0;
  for (uint32_t s = 0; s < kMaxSlots; ++s) cache.slotSector[s] = kNoSector;
  for (uint32_t b = 0; b < kBuckets; ++b) cache.bucketFirst[b] = kNoSlot;
}

Status CachedRead(uint64_t offset, uint8_t* buffer, uint32_t count) {
  const uint64_t first = SectorOf(offset);
  // A sector cut by the disk's end is read as it is, not kept.
  if (cache.slots == 0 || first == kNoSector || count == 0 || offset + count < offset ||
      SectorOf(offset + count - 1) + cache.sectorSize > DiskBytes()) {
    return ReadDisk(offset, buffer, count);
  }
  uint32_t done = 0;
  for (uint64_t at = first; done < count; at += cache.sectorSize) {
    uint32_t s = Find(at);
    if (s == cache.slots) {
      const Status status = Load(at, &s);
      if (status != kOk) return status;
    }
    cache.slotUsed[s] = ++cache.uses;
    const uint32_t within = static_cast<uint32_t>(offset + done - at);
    uint32_t piece = cache.sectorSize - within;
    if (piece > count - done) piece = count - done;
    CopyBytes(buffer + done, SlotBytes(s) + within, piece);
    done += piece;
  }
  return kOk;
}

Status CachedWrite(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  const Status status = WriteDisk(offset, buffer, count);
  // Every kept sector the write touched takes its new bytes, or is dropped
  // when the write failed: what the disk holds then is unknown.
  const uint64_t end = offset + count;
  if (cache.slots == 0 || end <= cache.grid) return status;
  for (uint64_t at = SectorOf(offset > cache.grid ? offset : cache.grid); at < end;
       at += cache.sectorSize) {
    const uint32_t s = Find(at);
    if (s == cache.slots) continue;
    if (status != kOk) {
      Drop(s);
      continue;
    }
    const uint64_t from = at > offset ? at : offset;
    const uint64_t to = at + cache.sectorSize < end ? at + cache.sectorSize : end;
    CopyBytes(SlotBytes(s) + (from - at), buffer + (from - offset),
              static_cast<uint32_t>(to - from));
  }
  return status;
}

}  // namespace fat

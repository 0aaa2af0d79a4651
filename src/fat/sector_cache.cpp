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

struct SectorCache {
  uint8_t pool[kPoolBytes];
  // A sector each, past the pool's, that the platform gave as the run
  // needed them; kept for the next mount of the same sector size.
  uint8_t* given[kMaxSlots];
  uint32_t givenCount;
  uint32_t givenSize;
  uint64_t slotSector[kMaxSlots];  // disk offset of the slot's sector, kNoSector when empty
  uint32_t slotUsed[kMaxSlots];    // the use count when the slot was last used
  uint32_t own;                    // slots in the pool
  uint32_t slots;                  // 0 before the first mount
  uint32_t sectorSize;
  uint64_t grid;  // a sector start: the volume's first byte
  uint32_t uses;
  uint32_t lastUsed;  // the slot read from last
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

// A folder read again in order finds its sectors one after another in the
// slots they were first read into: the slot after the last one used first.
uint32_t Find(uint64_t sector) {
  const uint32_t next = cache.lastUsed + 1;
  if (next < cache.slots && cache.slotSector[next] == sector) return next;
  for (uint32_t s = 0; s < cache.slots; ++s) {
    if (cache.slotSector[s] == sector) return s;
  }
  return cache.slots;
}

// An empty slot; when every slot holds a sector, one the platform gives,
// so that each sector the run needs is read once; only when it gives none,
// the slot used longest ago.
uint32_t Victim() {
  uint32_t oldest = 0;
  for (uint32_t s = 0; s < cache.slots; ++s) {
    if (cache.slotSector[s] == kNoSector) return s;
    if (cache.slotUsed[s] < cache.slotUsed[oldest]) oldest = s;
  }
  uint8_t* more = cache.slots < kMaxSlots ? TakeDiskMemory(cache.sectorSize) : nullptr;
  if (more == nullptr) return oldest;
  cache.given[cache.givenCount++] = more;
  return cache.slots++;
}

// Reads the sector at `sector` into a slot.
Status Load(uint64_t sector, uint32_t* slot) {
  const uint32_t s = Victim();
  cache.slotSector[s] = kNoSector;
  const Status status = ReadDisk(sector, SlotBytes(s), cache.sectorSize);
  if (status != kOk) return status;
  cache.slotSector[s] = sector;
  *slot = s;
  return kOk;
}

}  // namespace

void ResetSectorCache(uint64_t origin, uint32_t sectorBytes) {
  // Sectors given at another size do not fit: the platform keeps them.
  if (sectorBytes != cache.givenSize) cache.givenCount = 0;
  cache.givenSize = sectorBytes;
  cache.sectorSize = sectorBytes;
  cache.own = kPoolBytes / sectorBytes;
  cache.slots = cache.own + cache.givenCount;
  cache.grid = origin;
  for (uint32_t s = 0; s < kMaxSlots; ++s) cache.slotSector[s] = kNoSector;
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
    cache.lastUsed = s;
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
  for (uint32_t s = 0; s < cache.slots; ++s) {
    const uint64_t at = cache.slotSector[s];
    if (at == kNoSector || at >= offset + count || at + cache.sectorSize <= offset) continue;
    if (status != kOk) {
      cache.slotSector[s] = kNoSector;
      continue;
    }
    const uint64_t from = at > offset ? at : offset;
    const uint64_t to =
        at + cache.sectorSize < offset + count ? at + cache.sectorSize : offset + count;
    CopyBytes(SlotBytes(s) + (from - at), buffer + (from - offset),
              static_cast<uint32_t>(to - from));
  }
  return status;
}

}  // namespace fat

#include "fat/sector_cache.h"

#include "fat/bytes.h"
#include "fat/container.h"

namespace fat {
namespace {

constexpr uint32_t kChunkBytes = 64 * 1024;
constexpr uint32_t kMinSectorBytes = 256;
constexpr uint32_t kChunkSlots = kChunkBytes / kMinSectorBytes;
constexpr uint32_t kOwnChunks = 4;     // the pool's own 256 KB
constexpr uint32_t kMaxChunks = 4096;  // 256 MB of sectors at the most
constexpr uint64_t kNoSector = ~static_cast<uint64_t>(0);

// A piece of the pool: as many sectors as fit in kChunkBytes at the
// volume's sector size.
struct Chunk {
  uint64_t sector[kChunkSlots];  // disk offset of each slot's sector, kNoSector when empty
  uint32_t used[kChunkSlots];    // the use count when the slot was last used
  uint8_t bytes[kChunkBytes];
};

struct SectorCache {
  Chunk own[kOwnChunks];
  // The pool's own chunks, then those the platform gave as the run needed
  // them; kept for the next mount.
  Chunk* chunks[kMaxChunks];
  uint32_t chunkCount;
  uint32_t perChunk;  // slots of a chunk; 0 before the first mount
  uint32_t sectorSize;
  uint64_t grid;  // a sector start: the volume's first byte
  uint32_t uses;
};
SectorCache cache = {};

struct Slot {
  Chunk* chunk;
  uint32_t index;
};

uint8_t* SlotBytes(Slot s) { return s.chunk->bytes + s.index * cache.sectorSize; }

void Empty(Chunk* chunk) {
  for (uint32_t i = 0; i < kChunkSlots; ++i) chunk->sector[i] = kNoSector;
}

// The start of the sector holding disk byte `offset`; sector sizes are
// powers of two.
uint64_t SectorOf(uint64_t offset) {
  if (offset < cache.grid) return kNoSector;
  return cache.grid + ((offset - cache.grid) & ~static_cast<uint64_t>(cache.sectorSize - 1));
}

bool Find(uint64_t sector, Slot* slot) {
  for (uint32_t c = 0; c < cache.chunkCount; ++c) {
    Chunk* chunk = cache.chunks[c];
    for (uint32_t i = 0; i < cache.perChunk; ++i) {
      if (chunk->sector[i] == sector) {
        *slot = {chunk, i};
        return true;
      }
    }
  }
  return false;
}

// An empty slot; when every slot holds a sector, one of a chunk the
// platform gives, so that each sector the run needs is read once; only
// when it gives none, the slot used longest ago.
Slot Victim() {
  Slot oldest = {cache.chunks[0], 0};
  for (uint32_t c = 0; c < cache.chunkCount; ++c) {
    Chunk* chunk = cache.chunks[c];
    for (uint32_t i = 0; i < cache.perChunk; ++i) {
      if (chunk->sector[i] == kNoSector) return {chunk, i};
      if (chunk->used[i] < oldest.chunk->used[oldest.index]) oldest = {chunk, i};
    }
  }
  if (cache.chunkCount < kMaxChunks) {
    Chunk* more = reinterpret_cast<Chunk*>(TakeDiskMemory(sizeof(Chunk)));
    if (more != nullptr) {
      Empty(more);
      cache.chunks[cache.chunkCount++] = more;
      return {more, 0};
    }
  }
  return oldest;
}

// Reads the sector at `sector` into a slot.
Status Load(uint64_t sector, Slot* slot) {
  const Slot s = Victim();
  s.chunk->sector[s.index] = kNoSector;
  const Status status = ReadDisk(sector, SlotBytes(s), cache.sectorSize);
  if (status != kOk) return status;
  s.chunk->sector[s.index] = sector;
  *slot = s;
  return kOk;
}

}  // namespace

void ResetSectorCache(uint64_t origin, uint32_t sectorBytes) {
  if (cache.chunkCount == 0) {
    for (uint32_t c = 0; c < kOwnChunks; ++c) cache.chunks[c] = &cache.own[c];
    cache.chunkCount = kOwnChunks;
  }
  cache.sectorSize = sectorBytes;
  cache.perChunk = kChunkBytes / sectorBytes;
  cache.grid = origin;
  for (uint32_t c = 0; c < cache.chunkCount; ++c) Empty(cache.chunks[c]);
}

Status CachedRead(uint64_t offset, uint8_t* buffer, uint32_t count) {
  const uint64_t first = SectorOf(offset);
  // A sector cut by the disk's end is read as it is, not kept.
  if (cache.perChunk == 0 || first == kNoSector || count == 0 || offset + count < offset ||
      SectorOf(offset + count - 1) + cache.sectorSize > DiskBytes()) {
    return ReadDisk(offset, buffer, count);
  }
  uint32_t done = 0;
  for (uint64_t at = first; done < count; at += cache.sectorSize) {
    Slot s = {};
    if (!Find(at, &s)) {
      const Status status = Load(at, &s);
      if (status != kOk) return status;
    }
    s.chunk->used[s.index] = ++cache.uses;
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
  for (uint32_t c = 0; c < cache.chunkCount; ++c) {
    Chunk* chunk = cache.chunks[c];
    for (uint32_t i = 0; i < cache.perChunk; ++i) {
      const uint64_t at = chunk->sector[i];
      if (at == kNoSector || at >= offset + count || at + cache.sectorSize <= offset) continue;
      if (status != kOk) {
        chunk->sector[i] = kNoSector;
        continue;
      }
      const uint64_t from = at > offset ? at : offset;
      const uint64_t to =
          at + cache.sectorSize < offset + count ? at + cache.sectorSize : offset + count;
      CopyBytes(SlotBytes({chunk, i}) + (from - at), buffer + (from - offset),
                static_cast<uint32_t>(to - from));
    }
  }
  return status;
}

}  // namespace fat

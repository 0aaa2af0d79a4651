// The volume's sectors as the run has read them, so that each is read from
// the image once: a pool of its own, grown by the memory the platform gives
// as the run needs it (the layer itself takes none from a heap), in the
// sector size of the volume mounted; only when the platform gives no more
// does a sector read again make room for another. Writes go through to the
// disk and into the pool.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

// Empties the pool and takes sectors of `sectorBytes` from a volume that
// starts at disk bytes `origin`, so that they lie on its sector grid.
void ResetSectorCache(uint64_t origin, uint32_t sectorBytes);

// Disk bytes through the pool.
Status CachedRead(uint64_t offset, uint8_t* buffer, uint32_t count);
Status CachedWrite(uint64_t offset, const uint8_t* buffer, uint32_t count);

}  // namespace fat

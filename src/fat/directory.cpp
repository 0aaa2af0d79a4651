#include "fat/directory.h"

#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/volume.h"
#include "util/ascii.h"

namespace fat {
namespace {

// The sector buffer and the zero block are this long, so SectorBytes() must not exceed it.
constexpr uint32_t kMaxSectorBytes = 2048;
// Characters DOS refuses in a short name.
constexpr char kRefused[] = "\"*+,/:;<=>?[\\]|";

struct Window {
  // One logical sector of a folder, for reads and for the writes that
  // change entries in it.
  uint8_t sector[kMaxSectorBytes];
  uint64_t sectorAt;
  bool sectorValid;
  uint32_t sectorMount;  // the mount the buffer was read in
  // The entries of a folder the buffer holds, as ReadEntry last found
  // them: `entriesCount` from `entriesFirst` of `entriesFolder`.
  uint32_t entriesFolder;
  uint32_t entriesFirst;
  uint32_t entriesCount;
  // Where the last walk along a subfolder's chain stopped.
  uint32_t walkMount;
  uint32_t walkFolder;
  uint32_t walkStep;
  uint32_t walkCluster;
};
Window window = {};

// Sector sizes are powers of two: a mask, not a 64-bit division.
uint64_t SectorStart(uint64_t offset) { return offset & ~static_cast<uint64_t>(SectorBytes() - 1); }

// An entry from the sector buffer into the caller's, which never overlap:
// so the copy can move whole words, not byte after byte.
void CopyEntry(uint8_t* __restrict to, const uint8_t* __restrict from) {
  for (uint32_t i = 0; i < kEntryBytes; ++i) to[i] = from[i];
}

bool Refused(char c) {
  for (const char* r = kRefused; *r != 0; ++r) {
    if (*r == c) return true;
  }
  // The cast matters where char is signed: bytes from 80h up would be negative there and be
  // refused as control characters.
  return static_cast<uint8_t>(c) < 0x20;
}

// The volume offset of entry `index` of `folder`.
Status EntryOffset(uint32_t folder, uint32_t index, uint64_t* offset, bool* beyond) {
  *beyond = false;
  if (folder == 0) {
    *beyond = index >= RootEntries();
    *offset = RootOffset() + static_cast<uint64_t>(index) * kEntryBytes;
    return kOk;
  }
  const uint32_t perCluster = ClusterBytes() / kEntryBytes;
  const uint32_t step = index / perCluster;
  if (window.walkMount != MountNumber() || window.walkFolder != folder || window.walkStep > step) {
    window.walkMount = MountNumber();
    window.walkFolder = folder;
    window.walkStep = 0;
    window.walkCluster = folder;
  }
  while (window.walkStep < step) {
    uint32_t next = 0;
    const Status s = NextCluster(window.walkCluster, &next);
    if (s != kOk) return s;
    if (next == kEndOfChain) {
      *beyond = true;
      return kOk;
    }
    if (next < 2 || next > LastCluster() || window.walkStep > LastCluster()) return kDirectoryLoops;
    window.walkCluster = next;
    ++window.walkStep;
  }
  *offset = ClusterOffset(window.walkCluster) + (index % perCluster) * kEntryBytes;
  return kOk;
}

Status LoadSector(uint64_t offset) {
  const uint64_t start = SectorStart(offset);
  if (window.sectorValid && window.sectorAt == start && window.sectorMount == MountNumber())
    return kOk;
  window.sectorValid = false;
  window.entriesCount = 0;
  const Status s = ReadVolume(start, window.sector, SectorBytes());
  if (s != kOk) return s;
  window.sectorAt = start;
  window.sectorMount = MountNumber();
  window.sectorValid = true;
  return kOk;
}

// Puts `bytes` for entry `index` into the sector buffer, loading its
// sector; tells the sector's offset.
Status PlaceEntry(uint32_t folder, uint32_t index, const uint8_t* bytes, uint64_t* at) {
  uint64_t offset = 0;
  bool beyond = false;
  Status s = EntryOffset(folder, index, &offset, &beyond);
  if (s == kOk && beyond) s = kVolumeDamaged;
  if (s == kOk) s = LoadSector(offset);
  if (s != kOk) return s;
  CopyBytes(window.sector + (offset - window.sectorAt), bytes, kEntryBytes);
  *at = window.sectorAt;
  return kOk;
}

Status WriteSector() {
  const Status s = WriteVolume(window.sectorAt, window.sector, SectorBytes());
  if (s != kOk) window.sectorValid = false;
  return s;
}

// Grows a full subfolder by one cluster of free entries.
Status GrowFolder(uint32_t folder, uint32_t* firstNew) {
  uint32_t last = folder;
  for (uint32_t steps = 0;; ++steps) {
    uint32_t next = 0;
    const Status s = NextCluster(last, &next);
    if (s != kOk) return s;
    if (next == kEndOfChain) break;
    if (next < 2 || next > LastCluster() || steps > LastCluster()) return kDirectoryLoops;
    last = next;
  }
  uint32_t fresh = 0;
  Status s = FindFreeCluster(&fresh);
  if (s != kOk) return s;
  if (fresh == 0) return kAccessDenied;
  uint8_t zeros[kMaxSectorBytes];
  FillBytes(zeros, 0, sizeof(zeros));
  for (uint32_t done = 0; done < ClusterBytes(); done += SectorBytes()) {
    s = WriteVolume(ClusterOffset(fresh) + done, zeros, SectorBytes());
    if (s != kOk) return s;
  }
  // The folder's chain takes the cluster only once its zeros are on the
  // disk: the link goes into a chain in use.
  s = FlushDisk();
  if (s == kOk) s = SetNextCluster(fresh, kEndOfChain);
  if (s == kOk) s = SetNextCluster(last, fresh);
  if (s == kOk) s = SyncVolume();
  *firstNew = fresh;
  return s;
}

}  // namespace

uint8_t LongNameSum(const uint8_t* shortName) {
  uint8_t sum = 0;
  // Rotates the sum right by one bit, then adds the next byte modulo 256: a sum of 03h becomes
  // 81h, and adding 'A' (41h) gives C2h.
  for (uint32_t i = 0; i < kNameBytes; ++i)
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + shortName[i]);
  return sum;
}

bool ToShortName(const char* name, uint8_t* shortName) {
  FillBytes(shortName, ' ', kNameBytes);
  uint32_t at = 0;
  uint32_t limit = kBaseBytes;
  if (*name == 0 || *name == '.') return false;
  for (; *name != 0; ++name) {
    if (*name == '.') {
      if (limit == kNameBytes) return false;
      at = kBaseBytes;
      limit = kNameBytes;
      continue;
    }
    if (Refused(*name) || *name == ' ') return false;
    if (at < limit) shortName[at++] = static_cast<uint8_t>(util::AsciiUpper(*name));
  }
  if (shortName[kDirName] == kDeleted) shortName[kDirName] = kDeletedLeadStored;
  return true;
}

Status ReadEntry(uint32_t folder, uint32_t index, uint8_t* bytes, bool* beyond) {
  // A folder read in order finds most entries in the sector of the last.
  const uint32_t within = index - window.entriesFirst;
  if (window.sectorValid && folder == window.entriesFolder && within < window.entriesCount &&
      window.sectorMount == MountNumber()) {
    *beyond = false;
    CopyEntry(bytes, window.sector + within * kEntryBytes);
    return kOk;
  }
  uint64_t offset = 0;
  Status s = EntryOffset(folder, index, &offset, beyond);
  if (s != kOk || *beyond) return s;
  s = LoadSector(offset);
  if (s != kOk) return s;
  const uint32_t at = static_cast<uint32_t>(offset - window.sectorAt) / kEntryBytes;
  CopyEntry(bytes, window.sector + at * kEntryBytes);
  // The root's last sector may hold fewer of its entries than it has room for.
  const uint32_t room = SectorBytes() / kEntryBytes - at;
  const uint32_t left = folder == 0 ? RootEntries() - index : room;
  window.entriesFolder = folder;
  window.entriesFirst = index - at;
  window.entriesCount = at + (left < room ? left : room);
  return kOk;
}

Status FindEntry(uint32_t folder, const uint8_t* shortName, Entry* found) {
  uint32_t longFirst = 0;
  bool inLong = false;
  for (uint32_t i = 0;; ++i) {
    bool beyond = false;
    uint8_t e[kEntryBytes];
    const Status s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    if (beyond || e[0] == 0) return kFileNotFound;
    if (e[0] == kDeleted) {
      inLong = false;
      continue;
    }
    if (e[kDirAttr] == kAttrLongName) {
      // A set is stored last part first, so an entry with that flag starts a new set even directly
      // after other long-name entries.
      if (!inLong || (e[0] & kLongNameLast) != 0) longFirst = i;
      inLong = true;
      continue;
    }
    const bool named = SameBytes(e, shortName, kNameBytes) && (e[kDirAttr] & kAttrVolume) == 0;
    if (named) {
      found->index = i;
      found->longFirst = i;
      uint8_t first[kEntryBytes];
      bool none = false;
      // The sum ties the set to this short name; on a mismatch longFirst stays at the entry
      // itself, so removing it leaves the stray long names alone. This read may replace the sector
      // buffer, but `e` is a separate copy.
      if (inLong && ReadEntry(folder, longFirst, first, &none) == kOk &&
          first[kLongNameChecksum] == LongNameSum(e)) {
        found->longFirst = longFirst;
      }
      CopyBytes(found->bytes, e, kEntryBytes);
      return kOk;
    }
    // Long names belong only to the entry right after them, so any other entry ends the run.
    inLong = false;
  }
}

Status FindFreeEntry(uint32_t folder, const uint32_t* taken, uint8_t takenCount, uint32_t near,
                     uint32_t* index) {
  const uint32_t perSector = SectorBytes() / kEntryBytes;
  uint32_t firstFree = kNoEntry;
  for (uint32_t i = 0;; ++i) {
    bool beyond = false;
    uint8_t e[kEntryBytes];
    const Status s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    if (beyond && firstFree != kNoEntry) break;
    if (beyond) {
      if (folder == 0) return kAccessDenied;
      uint32_t fresh = 0;
      const Status grown = GrowFolder(folder, &fresh);
      *index = i;
      return grown;
    }
    bool held = false;
    for (uint8_t t = 0; t < takenCount; ++t) held = held || taken[t] == i;
    if (!held && (e[0] == 0 || e[0] == kDeleted)) {
      // With 512-byte sectors, 16 entries share one: for `near` 20, entries 16 to 31 qualify.
      const bool nearSector = near != kNoEntry && i / perSector == near / perSector;
      if (near == kNoEntry || nearSector || (i > near && firstFree == kNoEntry)) {
        *index = i;
        return kOk;
      }
      // The sector of `near` has no usable slot left, and an earlier free entry is known, so that
      // one is used.
      if (i > near) break;
      if (firstFree == kNoEntry) firstFree = i;
      // Past the end mark only the mark itself is a slot: a later one would
      // lie beyond the folder's end.
      if (e[0] == 0) break;
    }
  }
  *index = firstFree;
  return kOk;
}

Status KeepEndAfter(uint32_t folder, uint32_t index) {
  uint8_t e[kEntryBytes];
  bool beyond = false;
  Status s = ReadEntry(folder, index, e, &beyond);
  if (s != kOk || beyond || e[0] != 0) return s;
  s = ReadEntry(folder, index + 1, e, &beyond);
  if (s != kOk || beyond || e[0] == 0) return s;
  // Only the first byte is cleared, which is enough to mark the end. It is synced before
  // returning, so the mark is on disk before the caller fills entry `index`.
  e[0] = 0;
  uint64_t at = 0;
  s = PlaceEntry(folder, index + 1, e, &at);
  if (s == kOk) s = WriteSector();
  return s == kOk ? SyncVolume() : s;
}

Status WriteEntries(uint32_t folder, const Entry* entries, uint8_t count) {
  uint64_t at = 0;
  Status s = PlaceEntry(folder, entries[0].index, entries[0].bytes, &at);
  if (s != kOk || count == 1) return s == kOk ? WriteSector() : s;
  uint64_t second = 0;
  uint64_t offset = 0;
  bool beyond = false;
  s = EntryOffset(folder, entries[1].index, &offset, &beyond);
  if (s != kOk) return s;
  // Loading the second entry's sector would discard the first change, so that goes out and is
  // synced first. In a shared sector both edits gather in the buffer and leave in one write.
  if (SectorStart(offset) != at) {
    s = WriteSector();
    if (s == kOk) s = SyncVolume();
    if (s != kOk) return s;
  }
  s = PlaceEntry(folder, entries[1].index, entries[1].bytes, &second);
  return s == kOk ? WriteSector() : s;
}

Status RemoveEntry(uint32_t folder, const Entry& entry) {
  bool pending = false;
  for (uint32_t i = entry.longFirst; i <= entry.index; ++i) {
    uint64_t offset = 0;
    bool beyond = false;
    Status s = EntryOffset(folder, i, &offset, &beyond);
    if (s == kOk && beyond) s = kVolumeDamaged;
    if (s != kOk) return s;
    // The change to the sector before goes out before the buffer takes
    // this entry's sector.
    if (pending && SectorStart(offset) != window.sectorAt) {
      s = WriteSector();
      if (s == kOk) s = SyncVolume();
      if (s != kOk) return s;
      pending = false;
    }
    uint8_t e[kEntryBytes];
    s = ReadEntry(folder, i, e, &beyond);
    if (s != kOk) return s;
    e[0] = kDeleted;
    uint64_t at = 0;
    s = PlaceEntry(folder, i, e, &at);
    if (s != kOk) return s;
    pending = true;
  }
  return WriteSector();
}

}  // namespace fat

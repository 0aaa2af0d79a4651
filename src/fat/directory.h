// Folders of the mounted volume: their 32-byte entries, found by 8.3 name,
// written a sector at a time, with the long-name entries that belong to an
// entry. A folder is named by its first cluster, 0 for the root.
#pragma once

#include <stdint.h>

#include "fat/status.h"

namespace fat {

constexpr uint32_t kEntryBytes = 32;
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrFolder = 0x10;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

struct Entry {
  uint32_t index;      // place in its folder
  uint32_t longFirst;  // the first entry of its long-name set; `index` without one
  uint8_t bytes[kEntryBytes];
};

inline uint32_t EntryCluster(const Entry& e) { return e.bytes[26] | (e.bytes[27] << 8); }
inline uint32_t EntrySize(const Entry& e) {
  return e.bytes[28] | (e.bytes[29] << 8) | (e.bytes[30] << 16) |
         (static_cast<uint32_t>(e.bytes[31]) << 24);
}

// The 11-byte directory form of a file name, upper case, each part cut to
// its length as DOS cuts it. False for a name DOS cannot hold.
bool ToShortName(const char* name, uint8_t* shortName);

// The checksum of a short name that its long-name entries carry.
uint8_t LongNameSum(const uint8_t* shortName);

// Reads entry `index` of `folder`; `beyond` is set when the folder has no
// such entry (the root's end, or past the last cluster of a subfolder).
Status ReadEntry(uint32_t folder, uint32_t index, uint8_t* bytes, bool* beyond);
// The file or folder called `shortName` (not a volume label): kFileNotFound
// when there is none.
Status FindEntry(uint32_t folder, const uint8_t* shortName, Entry* found);
// A free entry not in `taken`: one in the sector of entry `near` when that
// sector has one (so that a rename pair with it is one write), else the
// first; kNoEntry for `near` takes the first. A full subfolder grows by
// one zeroed cluster (its FAT entry written after the zeros). A full root
// refuses with kAccessDenied, as DOS does.
Status FindFreeEntry(uint32_t folder, const uint32_t* taken, uint8_t takenCount, uint32_t near,
                     uint32_t* index);
// Before the end mark of a folder (entry `index`, first byte 0) becomes an
// entry: makes the entry after it the end mark, so that whatever lies past
// the end stays past it. Writes nothing when it already is one.
Status KeepEndAfter(uint32_t folder, uint32_t index);
// Writes the entries `count` (1 or 2) given, in order: one write for the
// entries that share a sector.
Status WriteEntries(uint32_t folder, const Entry* entries, uint8_t count);
// Marks an entry and its long-name set free: the long names first, so that
// a cut leaves no long name without its entry.
Status RemoveEntry(uint32_t folder, const Entry& entry);

}  // namespace fat

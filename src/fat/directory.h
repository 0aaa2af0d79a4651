// Folders of the mounted volume: their 32-byte entries, found by 8.3 name,
// written a sector at a time, with the long-name entries that belong to an
// entry. A folder is named by its first cluster, 0 for the root.
#pragma once

#include <stdint.h>

#include "fat/bytes.h"
#include "fat/status.h"

namespace fat {

constexpr uint32_t kEntryBytes = 32;
// A directory entry's fields by byte offset.
constexpr uint32_t kDirName = 0;            // the 8.3 name: base, then extension
constexpr uint32_t kBaseBytes = 8;          // the base of the name
constexpr uint32_t kNameBytes = 11;         // base and extension
constexpr uint32_t kDirAttr = 11;           // the attribute bits below
constexpr uint32_t kDirWriteTime = 22;      // DOS time word of the last write
constexpr uint32_t kDirWriteDate = 24;      // DOS date word of the last write
constexpr uint32_t kDirFirstCluster = 26;   // low word of the first cluster
constexpr uint32_t kDirFileSize = 28;       // length in bytes
constexpr uint32_t kLongNameChecksum = 13;  // a long-name entry's sum of its short name
constexpr uint8_t kLongNameLast = 0x40;     // in a long-name entry's first byte: the set's last
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrFolder = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeleted = 0xE5;
// A name whose first byte is E5h stores it as 05h, E5h meaning a free entry.
constexpr uint8_t kDeletedLeadStored = 0x05;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

struct Entry {
  uint32_t index;      // place in its folder
  uint32_t longFirst;  // the first entry of its long-name set; `index` without one
  uint8_t bytes[kEntryBytes];
};

inline uint32_t EntryCluster(const Entry& e) { return Le16(e.bytes + kDirFirstCluster); }
inline uint32_t EntrySize(const Entry& e) { return Le32(e.bytes + kDirFileSize); }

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

/*
 * Turns the start of a disk into a list of byte ranges. ReadPartitions tests the first sector for
 * each layout in turn and hands it to one reader, which appends to the caller's list through the
 * shared count. A reader stops at the first entry that lies outside the disk, and what it had
 * appended before then stays in the list.
 */
#include "fat/partitions.h"

#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/container.h"
#include "fat/layout.h"

namespace fat {
namespace {

constexpr uint8_t kIpl1[] = {'I', 'P', 'L', '1'};
constexpr uint32_t kPc98MaxEntries = 16;
constexpr uint8_t kIbmFatTypes[] = {0x01, 0x04, 0x06, 0x0E};
constexpr uint8_t kIbmFat32Types[] = {0x0B, 0x0C};
constexpr uint8_t kIbmExtendedTypes[] = {0x05, 0x0F, 0x85};
constexpr uint8_t kFirstLogical = 5;

bool OneOf(uint8_t value, const uint8_t* set, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (set[i] == value) return true;
  }
  return false;
}

bool IsExtended(uint8_t type) { return OneOf(type, kIbmExtendedTypes, sizeof(kIbmExtendedTypes)); }

// A type in neither set is still listed, as kOther, so it keeps its place and number.
PartitionKind IbmKind(uint8_t type) {
  if (OneOf(type, kIbmFatTypes, sizeof(kIbmFatTypes))) return PartitionKind::kFat;
  if (OneOf(type, kIbmFat32Types, sizeof(kIbmFat32Types))) return PartitionKind::kFat32;
  return PartitionKind::kOther;
}

// PC-98 entries: a partition ends with its end cylinder. The second sector
// holds as many entries as fit in it; an entry without its boot and system
// bytes is unused.
Status ReadPc98(Partition* list, uint8_t* count) {
  const DiskGeometry& g = Geometry();
  // Entries give cylinders, heads and sectors, which have no byte position without a geometry.
  if (g.sectorsPerTrack == 0) return kPc98WithoutHeader;
  uint8_t table[kPc98MaxEntries * kPc98EntryBytes];
  uint32_t entries = g.sectorSize / kPc98EntryBytes;
  if (entries > kPc98MaxEntries) entries = kPc98MaxEntries;
  const Status s = ReadDisk(g.sectorSize, table, entries * kPc98EntryBytes);
  if (s != kOk) return s;
  const uint64_t track = static_cast<uint64_t>(g.sectorSize) * g.sectorsPerTrack;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = table + i * kPc98EntryBytes;
    // Skipped entries leave no gap in the numbers: if only the first and third are used, they
    // become 1 and 2.
    if (e[kPc98EntryBoot] == 0 || e[kPc98EntrySystem] == 0) continue;
    const uint64_t start = Pc98FirstSector(e, g.heads, g.sectorsPerTrack) * g.sectorSize;
    // The end cylinder is included, hence the + 1: end cylinder 9 with 8 heads and 17 sectors of
    // 512 bytes gives 10 * 8 * 8704 = 696320.
    const uint64_t end =
        (static_cast<uint64_t>(Le16(e + kPc98EntryEndCylinder)) + 1) * g.heads * track;
    // Also keeps the unsigned end - start below from wrapping.
    if (start >= end || end > DiskBytes()) return kPartitionDamaged;
    list[*count] = {start, end - start, PartitionKind::kFat, static_cast<uint8_t>(*count + 1)};
    ++*count;
  }
  return kOk;
}

// What `start` counts from depends on where the entry was found, so the caller adds the origin.
struct IbmEntry {
  uint8_t type;
  uint32_t start;  // sectors
  uint32_t length;
};

IbmEntry Slot(const uint8_t* sector, uint32_t slot) {
  const uint8_t* e = sector + kIbmTable + slot * kIbmEntryBytes;
  return {e[kIbmEntryType], Le32(e + kIbmEntryStart), Le32(e + kIbmEntryLength)};
}

bool HasIbmSignature(const uint8_t* sector) {
  return sector[kIbmSignature] == 0x55 && sector[kIbmSignature + 1] == 0xAA;
}

// Once the list holds kMaxPartitions, further entries are still checked against the disk but not
// stored, and the result stays kOk.
Status Add(Partition* list, uint8_t* count, uint64_t startSector, uint32_t sectors, uint8_t type,
           uint8_t number) {
  const uint64_t start = startSector * kIbmSectorBytes;
  const uint64_t length = static_cast<uint64_t>(sectors) * kIbmSectorBytes;
  if (length == 0 || start + length > DiskBytes()) return kPartitionDamaged;
  if (*count < kMaxPartitions) list[(*count)++] = {start, length, IbmKind(type), number};
  return kOk;
}

// The logical drives of the extended partition at sector `base`: each link
// sector holds a drive (placed from the link sector) and the next link
// (placed from `base`).
Status ReadLogical(uint64_t base, Partition* list, uint8_t* count, uint8_t* number) {
  uint8_t sector[kIbmSectorBytes];
  uint64_t link = base;
  while (*number < 255) {
    if ((link + 1) * kIbmSectorBytes > DiskBytes()) return kPartitionDamaged;
    const Status s = ReadDisk(link * kIbmSectorBytes, sector, sizeof(sector));
    if (s != kOk) return s;
    // A link sector without the signature ends the chain quietly; the drives found so far stand.
    if (!HasIbmSignature(sector)) return kOk;
    uint64_t next = 0;
    for (uint32_t i = 0; i < kIbmSlots; ++i) {
      const IbmEntry e = Slot(sector, i);
      if (e.type == 0) continue;
      if (IsExtended(e.type)) {
        // The first extended entry wins. With base 1000, a start of 500 leads to link 1500, while
        // a drive there with start 63 begins at 1563.
        if (next == 0) next = base + e.start;
        continue;
      }
      const Status added = Add(list, count, link + e.start, e.length, e.type, (*number)++);
      if (added != kOk) return added;
    }
    // A link that does not lead further into the disk ends the chain, so
    // that a chain that loops ends too.
    if (next <= link) return kOk;
    link = next;
  }
  return kOk;
}

// Two passes put the slots ahead of the logical drives. `logical` runs on across extended slots:
// if the first holds drives 5 and 6, the next begins at 7.
Status ReadIbm(const uint8_t* sector, Partition* list, uint8_t* count) {
  uint8_t logical = kFirstLogical;
  for (uint32_t i = 0; i < kIbmSlots; ++i) {
    const IbmEntry e = Slot(sector, i);
    if (e.type == 0 || IsExtended(e.type)) continue;
    const Status s = Add(list, count, e.start, e.length, e.type, static_cast<uint8_t>(i + 1));
    if (s != kOk) return s;
  }
  for (uint32_t i = 0; i < kIbmSlots; ++i) {
    const IbmEntry e = Slot(sector, i);
    if (!IsExtended(e.type)) continue;
    const uint64_t base = e.start;
    // A base of 0 would read the partition table itself as a link sector.
    if (base == 0 || (base + e.length) * kIbmSectorBytes > DiskBytes()) return kPartitionDamaged;
    const Status s = ReadLogical(base, list, count, &logical);
    if (s != kOk) return s;
  }
  return kOk;
}

}  // namespace

// Whole tracks before the start, then the sector, counted from 0: cylinder 2, head 3, sector 4
// with 8 heads and 17 sectors gives (2 * 8 + 3) * 17 + 4 = 327.
uint64_t Pc98FirstSector(const uint8_t* e, uint32_t heads, uint32_t perTrack) {
  return (static_cast<uint64_t>(Le16(e + kPc98EntryStartCylinder)) * heads +
          e[kPc98EntryStartHead]) *
             perTrack +
         e[kPc98EntryStartSector];
}

Status ReadPartitions(Partition* list, uint8_t* count, TableKind* table) {
  *count = 0;
  *table = TableKind::kNone;
  uint8_t sector[kIbmSectorBytes];
  if (DiskBytes() < sizeof(sector)) return kNotAContainer;
  const Status s = ReadDisk(0, sector, sizeof(sector));
  if (s != kOk) return s;
  if (SameBytes(sector + kPc98IplName, kIpl1, sizeof(kIpl1))) {
    *table = TableKind::kPc98;
    return ReadPc98(list, count);
  }
  // Comes before the signature test because a boot sector commonly ends in 55h AAh too, and its
  // code would be read as slots.
  if (LooksLikeBootSector(sector)) {
    list[(*count)++] = {0, DiskBytes(), PartitionKind::kFat, 1};
    return kOk;
  }
  if (HasIbmSignature(sector)) {
    *table = TableKind::kIbm;
    return ReadIbm(sector, list, count);
  }
  return kNotAContainer;
}

}  // namespace fat

// The volume layer: a FAT12 or FAT16 volume, in the logical sector size
// its boot sector gives (256 to 2048 bytes), over the disk. It owns the
// FAT: every change goes to all its copies, and it keeps the count of free
// clusters. Its sectors are read through the sector cache.
#pragma once

#include <stdint.h>

#include "fat/boot_sector.h"
#include "fat/status.h"

namespace fat {

// The entries a FAT16 can use, two bytes each.
constexpr uint32_t kMaxFatBytes = (kMaxFat16Clusters + 2) * 2;
// A bit for every cluster number a FAT16 entry can hold.
constexpr uint32_t kClusterBitBytes = 65536 / 8;

// A mounted volume: the caller keeps one object for each volume it holds
// at once, and the layer works on the one mounted or used last.
struct Volume {
  uint32_t mount;   // the mount's number
  uint64_t offset;  // disk bytes
  BootSector shape;
  bool copiesDiffer;
  uint32_t freeClusters;
  uint32_t freeHint;  // no free cluster lies below it
  // The first FAT copy, as DOS uses it: read once at the mount; every
  // change goes into it and then to every copy. The bytes of it changed
  // since the copies were last written run from dirtyFrom to dirtyTo.
  uint8_t fat[kMaxFatBytes];
  uint32_t dirtyFrom;
  uint32_t dirtyTo;
  // What the walk of its folders found of each cluster (fat/folders.h):
  // claimed by a chain, claimed by a second one (or a second time by one),
  // a folder's; and the mount it was made in.
  uint8_t claimed[kClusterBitBytes];
  uint8_t shared[kClusterBitBytes];
  uint8_t folderCluster[kClusterBitBytes];
  uint32_t walkedMount;
};

// Reads the boot sector of the volume at disk bytes `offset` and its FAT
// into `volume`, which the layer then works on. FAT32 and other file
// systems are refused.
Status MountVolume(Volume* volume, uint64_t offset, uint64_t length);

// Works on `volume` again, mounted before on the same container: as it
// was left, its sectors read anew.
void UseVolume(Volume* volume);

// The volume worked on.
Volume& VolumeInUse();

// The number of the mount of the volume in use: every mount has its own,
// so that what other layers keep of a volume is known to be stale once
// another (or the same again) is mounted.
uint32_t MountNumber();

uint32_t SectorBytes();
uint32_t ClusterBytes();
// Clusters are numbered 2 up to LastCluster().
uint32_t LastCluster();
uint32_t FreeClusters();
bool IsFat12();
// The FAT copies differ: the first is used, as DOS uses it, and each entry
// written goes to every copy.
bool FatCopiesDiffer();
// The label the boot sector gives, without its trailing spaces; empty
// when it gives none.
const char* VolumeLabel();

// The root folder: a fixed area of `RootEntries()` entries.
uint64_t RootOffset();
uint32_t RootEntries();
// Volume bytes (from the volume's start) of a cluster's first byte.
uint64_t ClusterOffset(uint32_t cluster);

// A FAT entry's value, with end marks as kEndOfChain and bad marks as
// kBadCluster whatever the FAT's width.
constexpr uint32_t kFreeCluster = 0;
constexpr uint32_t kEndOfChain = 0xFFFFFFFF;
constexpr uint32_t kBadCluster = 0xFFFFFFF7;
Status NextCluster(uint32_t cluster, uint32_t* next);
// Sets a FAT entry (kEndOfChain or kFreeCluster or a cluster), keeping the
// free count; the copies on the disk get it at the next SyncVolume.
Status SetNextCluster(uint32_t cluster, uint32_t next);
// Makes the writes so far durable, then writes the FAT entries set since
// the last sync to each copy in turn, each copy made durable before the
// next: the data a chain holds is on the disk before the chain, and the
// chain before the entry written after the sync.
Status SyncVolume();
// The lowest free cluster (not taken until SetNextCluster marks it), or 0
// when the volume is full.
Status FindFreeCluster(uint32_t* cluster);

Status ReadVolume(uint64_t offset, uint8_t* buffer, uint32_t count);
Status WriteVolume(uint64_t offset, const uint8_t* buffer, uint32_t count);

}  // namespace fat

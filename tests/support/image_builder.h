// Disk images of every container the image mode reads, made here: a bare
// FAT volume formatted by mkfs.fat or mformat (where mtools puts the files),
// then the container's own header, partition table or track layout written
// around it; and the volume taken out again to be read back.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace imagebuilder {

enum class Container {
  kFloppy144,   // bare 1.44 MB IBM floppy
  kHdm,         // raw PC-98 2HD, 1024-byte sectors
  kFdi,         // 2HD behind an FDI header
  kD88,         // 2HD as D88 tracks, the sectors of each track stored in reverse
  kHdi,         // PC-98 partitioned hard disk behind an HDI header
  kNhd,         // PC-98 partitioned hard disk behind an NHD header
  kIbmDisk,     // raw hard disk with an IBM partition table
  kIbmLogical,  // the same, the volume a logical drive of an extended partition in slot 2
  kBareDisk,    // a bare FAT volume as a hard disk
  kNfd0,        // 2HD as NFD r0, each track's slots in reverse R order
  kNfd1,        // 2HD as NFD r1, slots reversed, some sectors in several copies
  kVfd,         // 2HD as Virtual98 FDD, sectors shuffled, uniform ones as fill bytes
  kDim,         // 2HD as DIM, every track stored
  kDcp,         // 2HD as DCP, every track stored
  kVhd,         // PC-98 hard disk as Virtual98 HDD, the file cut after its last data
  kThd,         // PC-98 hard disk as T98 THD (33 sectors of 256 bytes), cut likewise
  kSlh,         // PC-98 hard disk as SL9821 SLH, cut likewise
  kHdn,         // PC-98 hard disk without a header, 25 sectors a track
};

struct DiskLayout {
  std::string name;
  Container container;
  uint32_t logicalSector = 512;  // hard disks: the volume's sector size
  bool fat12 = false;            // hard disks: FAT12 rather than FAT16
  uint32_t megabytes = 16;       // hard disks: the volume's size, about
  uint32_t clusterBytes = 2048;  // hard disks: at least; larger for a big volume
  uint32_t diskSector = 512;     // HDI and NHD: the disk's own sector size
  // NFD r1 and Virtual98: every sector stored once, none as a fill byte
  // (DOSBox-X reads neither an NFD r1 retry copy nor writes such a sector).
  bool allStored = false;
};

bool IsFloppy(const DiskLayout& layout);
// The file name extension the emulator mounts it by.
std::string Extension(const DiskLayout& layout);

// The disk's geometry for hard disks: sectors of `diskSector` bytes, 17
// per track (the THD, HDN and HDD formats: their own), 8 heads; the volume
// starts at cylinder 1.
constexpr uint32_t kSectorsPerTrack = 17;
constexpr uint32_t kHeads = 8;
uint32_t SectorsPerTrack(const DiskLayout& layout);
inline uint64_t CylinderBytes(const DiskLayout& layout) {
  return uint64_t{layout.diskSector} * SectorsPerTrack(layout) * kHeads;
}

// Formats the bare volume of `layout` into `volume`; false with `error` set.
bool FormatVolume(const DiskLayout& layout, const std::string& volume, std::string* error);
// The image of `layout` holding `volume`.
bool WrapVolume(const DiskLayout& layout, const std::string& volume, const std::string& image,
                std::string* error);
// The volume inside an image made by WrapVolume.
bool UnwrapVolume(const DiskLayout& layout, const std::string& image, const std::string& volume,
                  std::string* error);
// Where the volume starts in the image file (not for D88, whose sectors lie apart).
uint64_t VolumeOffset(const DiskLayout& layout);

// Every container the differential suite runs, by name.
const std::vector<DiskLayout>& AllContainers();
// The containers DOSBox-X does not mount, by name.
const std::vector<DiskLayout>& HostOnlyContainers();

}  // namespace imagebuilder

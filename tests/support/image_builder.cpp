/*
 * Builds disk images for one DiskLayout in steps that must run in order: FormatVolume has an
 * outside tool make a bare FAT volume file, WrapVolume surrounds its bytes with headers, partition
 * tables or track records, and UnwrapVolume takes the volume out again. The steps hand files to
 * each other but work on whole images in memory as byte strings. No positions are remembered
 * between them: they are computed anew from the layout through CylinderBytes, VolumeCylinders and
 * VolumeOffset, so each step needs the same layout.
 */
#include "support/image_builder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process.h"
#include "support/container_writers.h"

namespace imagebuilder {
namespace {

constexpr uint32_t kHdiHeader = 4096;
constexpr uint32_t kNhdHeader = 512;
constexpr uint32_t k2hdCylinders = 77;
constexpr uint32_t k2hdSectors = 8;
constexpr uint32_t k2hdSectorBytes = 1024;
// 77 cylinders * 2 sides * 8 sectors * 1024 bytes = 1,261,568 bytes.
constexpr uint64_t k2hdBytes = uint64_t{k2hdCylinders} * 2 * k2hdSectors * k2hdSectorBytes;
// Room for 164 four-byte track offsets from 0x20 on (32 + 164 * 4 = 688); D88 fills the first 154
// and leaves the rest zero.
constexpr uint32_t kD88Header = 0x2B0;
constexpr uint32_t kIbmSector = 512;
// Kept below the 65,524 clusters FAT16 can address; FormatVolume doubles the cluster size until
// the volume fits.
constexpr uint64_t kMaxClusters = 60000;

std::string Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Blocks of zeros are skipped, not written: a hard disk of gigabytes stays
// a sparse file of a few blocks, made in a moment.
bool Store(const std::string& path, const std::string& bytes, std::string* error) {
  constexpr size_t kBlock = 4096;
  {
    // The inner scope closes the stream, and so flushes it, before the file is resized by path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t at = 0; at < bytes.size() && out; at += kBlock) {
      const size_t n = std::min(kBlock, bytes.size() - at);
      const char* block = bytes.data() + at;
      if (std::all_of(block, block + n, [](char c) { return c == 0; })) {
        out.seekp(static_cast<std::streamoff>(at + n));
        continue;
      }
      out.seekp(static_cast<std::streamoff>(at));
      out.write(block, static_cast<std::streamsize>(n));
    }
    if (!out) {
      *error = "cannot write " + path;
      return false;
    }
  }
  // Seeking past the end does not lengthen a file, so one whose last blocks are zeros would come
  // out short. An image of 10,000 zero bytes has nothing written at all and gets its length only
  // here.
  std::error_code failed;
  std::filesystem::resize_file(path, bytes.size(), failed);
  if (failed) *error = "cannot write " + path;
  return !failed;
}

void Put32(std::string* s, size_t at, uint32_t v) {
  // Low byte first, whatever the host's byte order. The string must already reach past at + 3,
  // since nothing here makes it grow.
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 2; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

uint32_t VolumeCylinders(const DiskLayout& layout) {
  // Rounds down to whole cylinders: 24 MB at 512 * 17 * 8 = 69,632 bytes a cylinder gives 361, a
  // little under the size asked for. The shift is done in 64 bits so that 4096 MB and more do not
  // overflow.
  return static_cast<uint32_t>((uint64_t{layout.megabytes} << 20) / CylinderBytes(layout));
}

// A PC-98 hard disk: IPL1 in sector 0, the table in sector 1, the volume
// from cylinder 1 on.
std::string Pc98Disk(const DiskLayout& layout, const std::string& volume) {
  // One more than the volume's own, for cylinder 0 with the boot sector and the table.
  const uint32_t cylinders = VolumeCylinders(layout) + 1;
  std::string disk(CylinderBytes(layout), '\0');
  disk[0] = static_cast<char>(0xEB);
  disk[1] = 0x0A;
  disk[2] = static_cast<char>(0x90);
  disk.replace(4, 4, "IPL1");
  disk[510] = 0x55;
  disk[511] = static_cast<char>(0xAA);
  // The table's place follows the disk's own sector size: byte 512 on most layouts, byte 256 on a
  // disk of 256-byte sectors. There the 32-byte entry ends at 287, still clear of the signature at
  // 510.
  const size_t e = layout.diskSector;
  disk[e] = static_cast<char>(0xA0);                            // bootable, MS-DOS
  disk[e + 1] = static_cast<char>(layout.fat12 ? 0xA1 : 0xE1);  // active, FAT12 or FAT16
  Put16(&disk, e + 10, 1);                                      // IPL and start: cylinder 1
  Put16(&disk, e + 6, 1);
  // The end is inclusive: a volume of 361 cylinders makes a disk of 362, and the entry runs from
  // cylinder 1 to 361.
  Put16(&disk, e + 14, cylinders - 1);  // end cylinder
  disk.replace(e + 16, 16, "MS-DOS          ");
  disk += volume;
  // Keeps the disk at whole cylinders whatever the length of the volume file; WrapVolume and
  // HardGeometry divide the size by CylinderBytes and would otherwise lose a partial cylinder.
  disk.resize(cylinders * CylinderBytes(layout), '\0');
  return disk;
}

std::string IbmDisk(const DiskLayout& layout, const std::string& volume) {
  // Partition tables count in 512-byte sectors, so cylinder 1 starts at sector 17 * 8 = 136.
  const uint32_t start = static_cast<uint32_t>(CylinderBytes(layout) / kIbmSector);
  const uint32_t sectors = static_cast<uint32_t>(volume.size() / kIbmSector);
  std::string disk(CylinderBytes(layout), '\0');
  disk[0x1BE] = static_cast<char>(0x80);
  // The type byte has to agree with the volume: 0x01 for FAT12, 0x04 for FAT16 under 32 MB, 0x06
  // for FAT16 from 32 MB on. A 24 MB FAT16 volume gets 0x04.
  disk[0x1BE + 4] =
      static_cast<char>(layout.fat12 ? 0x01 : (volume.size() < (32u << 20) ? 0x04 : 0x06));
  Put32(&disk, 0x1BE + 8, start);
  Put32(&disk, 0x1BE + 12, sectors);
  disk[510] = 0x55;
  disk[511] = static_cast<char>(0xAA);
  return disk + volume;
}

// Slot 1 holds a partition of a type no FAT layer takes (a Linux one, one
// cylinder); slot 2 the extended partition, whose link sector opens its
// second cylinder and places the logical drive one cylinder on.
std::string IbmLogicalDisk(const DiskLayout& layout, const std::string& volume) {
  const uint32_t cylinder = static_cast<uint32_t>(CylinderBytes(layout) / kIbmSector);
  const uint32_t sectors = static_cast<uint32_t>(volume.size() / kIbmSector);
  // Cylinder 0 holds the main table, cylinder 1 the foreign partition and cylinder 2 the link
  // sector, so the volume begins at cylinder 3, as VolumeOffset has it.
  std::string disk(3 * CylinderBytes(layout), '\0');
  disk[0x1BE + 4] = static_cast<char>(0x83);
  Put32(&disk, 0x1BE + 8, cylinder);
  Put32(&disk, 0x1BE + 12, cylinder);
  disk[0x1CE + 4] = 0x05;
  Put32(&disk, 0x1CE + 8, 2 * cylinder);
  // The extended partition spans its link cylinder as well as the volume behind it.
  Put32(&disk, 0x1CE + 12, cylinder + sectors);
  disk[510] = 0x55;
  disk[511] = static_cast<char>(0xAA);
  const size_t link = 2 * CylinderBytes(layout);
  disk[link + 0x1BE + 4] =
      static_cast<char>(layout.fat12 ? 0x01 : (volume.size() < (32u << 20) ? 0x04 : 0x06));
  // A logical drive's start counts from its link sector, not from the start of the disk: with 136
  // sectors a cylinder, the link lies at sector 272 and the drive at 272 + 136 = 408.
  Put32(&disk, link + 0x1BE + 8, cylinder);
  Put32(&disk, link + 0x1BE + 12, sectors);
  disk[link + 510] = 0x55;
  disk[link + 511] = static_cast<char>(0xAA);
  return disk.substr(0, link + CylinderBytes(layout)) + volume;
}

// The header form FDI and HDI share: eight little-endian 32-bit fields at the front, zeros up to
// the header's length. That length serves both as the size of the string and as the third field.
std::string Geometry8(uint32_t zero, uint32_t type, uint32_t header, uint32_t data, uint32_t sector,
                      uint32_t perTrack, uint32_t heads, uint32_t cylinders) {
  std::string h(header, '\0');
  const uint32_t fields[] = {zero, type, header, data, sector, perTrack, heads, cylinders};
  for (size_t i = 0; i < 8; ++i) Put32(&h, i * 4, fields[i]);
  return h;
}

std::string D88(const std::string& volume) {
  const uint32_t tracks = k2hdCylinders * 2;
  // Each sector has a 16-byte header of its own before its data, so a track takes 8 * 1040 = 8320
  // bytes and track 1 starts at 688 + 8320 = 9008.
  const uint32_t trackBytes = k2hdSectors * (16 + k2hdSectorBytes);
  std::string d(kD88Header, '\0');
  d.replace(0, 6, "BAUDLF");
  d[0x1B] = 0x20;  // 2HD
  for (uint32_t t = 0; t < tracks; ++t) Put32(&d, 0x20 + t * 4, kD88Header + t * trackBytes);
  for (uint32_t t = 0; t < tracks; ++t) {
    for (uint32_t i = 0; i < k2hdSectors; ++i) {
      const uint32_t r = k2hdSectors - i;  // stored in reverse: found by R
      std::string h(16, '\0');
      // Tracks alternate between the sides: track 5 is cylinder 2, head 1.
      h[0] = static_cast<char>(t / 2);
      h[1] = static_cast<char>(t % 2);
      h[2] = static_cast<char>(r);
      h[3] = 3;  // 1024 bytes
      Put16(&h, 4, k2hdSectors);
      Put16(&h, 14, k2hdSectorBytes);
      d += h;
      // R counts from 1, hence the - 1. The first slot of track 1 holds R 8, taken from volume
      // sector 8 + 8 - 1 = 15, byte 15,360.
      d += volume.substr((uint64_t{t} * k2hdSectors + r - 1) * k2hdSectorBytes, k2hdSectorBytes);
    }
  }
  // The total size, known only once the tracks are appended: 688 + 154 * 8320 = 1,281,968.
  Put32(&d, 0x1C, static_cast<uint32_t>(d.size()));
  return d;
}

std::string FromD88(const std::string& image) {
  std::string volume(k2hdBytes, '\0');
  for (uint32_t t = 0; t < k2hdCylinders * 2; ++t) {
    // Three of the offset's four bytes are enough, as an image of about 1.3 MB stays far below 16
    // MB. The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the sum.
    size_t p = static_cast<uint8_t>(image[0x20 + t * 4]) |
               static_cast<uint8_t>(image[0x21 + t * 4]) << 8 |
               static_cast<uint8_t>(image[0x22 + t * 4]) << 16;
    for (uint32_t i = 0; i < k2hdSectors; ++i) {
      // Each sector goes where its own R says, so the order of the slots within a track does not
      // matter. The steps do rely on 8 slots of 1024 data bytes a track, as D88 lays them out.
      const uint32_t r = static_cast<uint8_t>(image[p + 2]);
      volume.replace((uint64_t{t} * k2hdSectors + r - 1) * k2hdSectorBytes, k2hdSectorBytes,
                     image.substr(p + 16, k2hdSectorBytes));
      p += 16 + k2hdSectorBytes;
    }
  }
  return volume;
}

// The last field counts tracks on both sides, 154, not cylinders.
constexpr containerwriters::Floppy k2hd = {k2hdSectorBytes, k2hdSectors, k2hdCylinders * 2};
constexpr uint8_t kDim2hd = 0x00;
constexpr uint8_t kDcp2hd = 0x01;

// `diskBytes` is the whole disk with cylinder 0, not the volume alone; a 361-cylinder volume gives
// 362 here.
containerwriters::HardDisk HardGeometry(const DiskLayout& layout, uint64_t diskBytes) {
  return {layout.diskSector, SectorsPerTrack(layout), kHeads,
          static_cast<uint32_t>(diskBytes / CylinderBytes(layout))};
}

}  // namespace

// CylinderBytes is built on this, so a changed number moves the volume's start, its size and the
// geometry given to the formatting tool all together.
uint32_t SectorsPerTrack(const DiskLayout& layout) {
  switch (layout.container) {
    case Container::kThd:
      return 33;
    case Container::kHdn:
      return 25;
    case Container::kVhd:
      return 32;
    default:
      return kSectorsPerTrack;
  }
}

// Picks the fixed floppy sizes in FormatVolume and UnwrapVolume over those computed from the
// layout's hard-disk fields. A bare disk is not among them, although it has no partition table
// either.
bool IsFloppy(const DiskLayout& layout) {
  switch (layout.container) {
    case Container::kFloppy144:
    case Container::kHdm:
    case Container::kFdi:
    case Container::kD88:
    case Container::kNfd0:
    case Container::kNfd1:
    case Container::kVfd:
    case Container::kDim:
    case Container::kDcp:
      return true;
    default:
      return false;
  }
}

std::string Extension(const DiskLayout& layout) {
  switch (layout.container) {
    case Container::kFloppy144:
      return "IMG";
    case Container::kHdm:
      return "HDM";
    case Container::kFdi:
      return "FDI";
    case Container::kD88:
      return "D88";
    case Container::kHdi:
      return "HDI";
    case Container::kNhd:
      return "NHD";
    case Container::kIbmDisk:
    case Container::kIbmLogical:
      return "IMG";
    case Container::kBareDisk:
      return "IMG";
    case Container::kNfd0:
    case Container::kNfd1:
      return "NFD";
    case Container::kVfd:
      return "FDD";
    case Container::kDim:
      return "DIM";
    case Container::kDcp:
      return "DCP";
    case Container::kVhd:
      return "HDD";
    case Container::kThd:
      return "THD";
    case Container::kSlh:
      return "SLH";
    case Container::kHdn:
      return "HDN";
  }
  // The switch names every enumerator, so this is reached only by a value outside the enum.
  return "IMG";
}

bool FormatVolume(const DiskLayout& layout, const std::string& volume, std::string* error) {
  // mkfs.fat -C refuses to create a file that already exists, so one left by an earlier run has to
  // go first.
  unlink(volume.c_str());
  std::vector<std::string> words;
  // Tested before IsFloppy, which is true for this container too but leads to the 1024-byte-sector
  // format.
  if (layout.container == Container::kFloppy144) {
    words = {"mformat", "-C", "-i", volume, "-f", "1440", "-v", "BAUDLIFT", "::"};
  } else if (layout.container == Container::kBareDisk) {
    // The geometry DOSBox-X takes a bare hard-disk volume in.
    const uint64_t sectors = (uint64_t{layout.megabytes} << 20) / 512;
    // mformat takes sizes in 512-byte sectors: 16 MB is -T 32768, and clusters of 2048 bytes are
    // -c 4. No sectors are hidden, as the volume opens the image.
    words = {"mformat", "-C",
             "-i",      volume,
             "-T",      std::to_string(sectors),
             "-h",      "16",
             "-s",      "32",
             "-H",      "0",
             "-c",      std::to_string(layout.clusterBytes / 512),
             "-v",      "BAUDLIFT",
             "::"};
  } else if (IsFloppy(layout)) {
    // The last word is the size in blocks of 1 KB: 1232 = 77 * 2 * 8, the same volume as
    // k2hdBytes.
    words = {"mkfs.fat", "-C",  "-F", "12",  "-S", "1024",     "-s",   "1",
             "-f",       "2",   "-r", "192", "-R", "1",        "-M",   "0xFE",
             "-g",       "2/8", "-h", "0",   "-n", "BAUDLIFT", volume, "1232"};
  } else {
    const uint64_t bytes = layout.container == Container::kBareDisk
                               ? uint64_t{layout.megabytes} << 20
                               : VolumeCylinders(layout) * CylinderBytes(layout);
    // Clusters of 2 KB, larger where a big volume would need too many.
    uint32_t clusterBytes = layout.clusterBytes;
    while (bytes / clusterBytes > kMaxClusters) clusterBytes *= 2;
    // mkfs.fat takes clusters in logical sectors: 2048 bytes are 4 sectors of 512 or 2 of 1024. At
    // 200 MB, clusters of 2048 bytes would number about 102,400, so the loop above settles on 4096
    // bytes and about 51,200.
    const uint32_t perCluster = clusterBytes / layout.logicalSector;
    // Sectors before the volume, in the volume's own sector size: a cylinder of 69,632 bytes is
    // 136 sectors of 512 but 68 of 1024. For a logical drive one cylinder is also right, being the
    // distance from its link sector.
    const uint64_t hidden =
        layout.container == Container::kBareDisk ? 0 : CylinderBytes(layout) / layout.logicalSector;
    words = {"mkfs.fat", "-C",
             "-F",       layout.fat12 ? "12" : "16",
             "-S",       std::to_string(layout.logicalSector),
             "-s",       std::to_string(perCluster),
             "-f",       "2",
             "-r",       "512",
             "-R",       "1",
             "-M",       "0xF8",
             "-g",       std::to_string(kHeads) + "/" + std::to_string(SectorsPerTrack(layout)),
             "-h",       std::to_string(hidden),
             "-n",       "BAUDLIFT",
             volume,     std::to_string(bytes / 1024)};
  }
  std::string output;
  if (childprocess::Run(words, &output) == 0) return true;
  *error = words[0] + ": " + output;
  return false;
}

bool WrapVolume(const DiskLayout& layout, const std::string& volume, const std::string& image,
                std::string* error) {
  const std::string v = Load(volume);
  std::string out;
  switch (layout.container) {
    case Container::kFloppy144:
    case Container::kHdm:
    case Container::kBareDisk:
      out = v;
      break;
    case Container::kFdi:
      // FDI uses the same 4096-byte header length as HDI, and VolumeOffset counts on it.
      out = Geometry8(0, 0x90, kHdiHeader, static_cast<uint32_t>(k2hdBytes), k2hdSectorBytes,
                      k2hdSectors, 2, k2hdCylinders) +
            v;
      break;
    case Container::kD88:
      out = D88(v);
      break;
    case Container::kHdi: {
      const std::string disk = Pc98Disk(layout, v);
      // Taken from the finished disk, so cylinder 0 is counted.
      const uint32_t cylinders = static_cast<uint32_t>(disk.size() / CylinderBytes(layout));
      out = Geometry8(0, 0, kHdiHeader, static_cast<uint32_t>(disk.size()), layout.diskSector,
                      kSectorsPerTrack, kHeads, cylinders) +
            disk;
      break;
    }
    case Container::kNhd: {
      const std::string disk = Pc98Disk(layout, v);
      std::string h(kNhdHeader, '\0');
      // The explicit length 15 keeps the closing zero byte, at which a string made from the
      // literal alone would stop.
      h.replace(0, 15, std::string("T98HDDIMAGE.R0\0", 15));
      Put32(&h, 0x110, kNhdHeader);
      Put32(&h, 0x114, static_cast<uint32_t>(disk.size() / CylinderBytes(layout)));
      Put16(&h, 0x118, kHeads);
      // NHD, like HDI above, has no case of its own in SectorsPerTrack, so this constant equals
      // what CylinderBytes used. Giving either format its own number there means changing its
      // header here as well.
      Put16(&h, 0x11A, kSectorsPerTrack);
      Put16(&h, 0x11C, layout.diskSector);
      out = h + disk;
      break;
    }
    case Container::kIbmDisk:
      out = IbmDisk(layout, v);
      break;
    case Container::kIbmLogical:
      out = IbmLogicalDisk(layout, v);
      break;
    case Container::kNfd0:
      out = containerwriters::NfdR0(v, k2hd);
      break;
    case Container::kNfd1:
      out = containerwriters::NfdR1(v, k2hd, layout.allStored ? 0 : 3);
      break;
    case Container::kVfd:
      out = containerwriters::Vfd(v, k2hd, layout.allStored);
      break;
    case Container::kDim:
      out = containerwriters::Dim(v, kDim2hd, k2hd);
      break;
    case Container::kDcp:
      out = containerwriters::Dcp(v, kDcp2hd, k2hd);
      break;
    case Container::kVhd: {
      const std::string disk = Pc98Disk(layout, v);
      out = containerwriters::Vhd(disk, HardGeometry(layout, disk.size()), true);
      break;
    }
    case Container::kThd: {
      const std::string disk = Pc98Disk(layout, v);
      out = containerwriters::Thd(disk, HardGeometry(layout, disk.size()), true);
      break;
    }
    case Container::kSlh: {
      const std::string disk = Pc98Disk(layout, v);
      out = containerwriters::Slh(disk, HardGeometry(layout, disk.size()), true);
      break;
    }
    case Container::kHdn:
      out = Pc98Disk(layout, v);
      break;
  }
  return Store(image, out, error);
}

// A partitioned disk adds its leading cylinders to the header's length: NHD with 512-byte sectors
// gives 512 + 69,632 = 70,144. The default 0 is a true offset for raw images; UnwrapVolume handles
// the track formats before it asks.
uint64_t VolumeOffset(const DiskLayout& layout) {
  switch (layout.container) {
    case Container::kFdi:
      return kHdiHeader;
    case Container::kHdi:
      return kHdiHeader + CylinderBytes(layout);
    case Container::kNhd:
      return kNhdHeader + CylinderBytes(layout);
    case Container::kIbmDisk:
    case Container::kHdn:
      return CylinderBytes(layout);
    case Container::kIbmLogical:
      return 3 * CylinderBytes(layout);
    case Container::kVhd:
      return containerwriters::kVhdHeader + CylinderBytes(layout);
    case Container::kThd:
      return containerwriters::kThdHeader + CylinderBytes(layout);
    case Container::kSlh:
      return containerwriters::kSlhHeader + CylinderBytes(layout);
    default:
      return 0;
  }
}

bool UnwrapVolume(const DiskLayout& layout, const std::string& image, const std::string& volume,
                  std::string* error) {
  const std::string bytes = Load(image);
  switch (layout.container) {
    case Container::kD88:
      return Store(volume, FromD88(bytes), error);
    case Container::kNfd0:
      return Store(volume, containerwriters::FromNfdR0(bytes, k2hd), error);
    case Container::kNfd1:
      return Store(volume, containerwriters::FromNfdR1(bytes, k2hd), error);
    case Container::kVfd:
      return Store(volume, containerwriters::FromVfd(bytes, k2hd), error);
    case Container::kDim:
      return Store(volume, containerwriters::FromDim(bytes, k2hd), error);
    case Container::kDcp:
      return Store(volume, containerwriters::FromDcp(bytes, k2hd), error);
    case Container::kVhd:
    case Container::kThd:
    case Container::kSlh: {
      // VolumeOffset is header plus cylinder 0, so taking the cylinder off leaves the header's
      // length.
      const uint32_t header = static_cast<uint32_t>(VolumeOffset(layout) - CylinderBytes(layout));
      const uint64_t length = VolumeCylinders(layout) * CylinderBytes(layout);
      // The geometry comes from the layout, not from the file's length, because these files are
      // cut after their last data and would give too few cylinders.
      const uint64_t cylinders = VolumeCylinders(layout) + 1;
      const std::string disk = containerwriters::FromFlat(
          bytes, header, HardGeometry(layout, cylinders * CylinderBytes(layout)));
      // Skips cylinder 0 with its boot sector and partition table.
      return Store(volume, disk.substr(CylinderBytes(layout), length), error);
    }
    default:
      break;
  }
  const uint64_t at = VolumeOffset(layout);
  // Right as it stands for the IBM disks, the bare disk and the 1.44 MB floppy, whose images end
  // with the volume.
  uint64_t length = bytes.size() - at;
  // HDM and FDI get here with a size known in advance. The 1.44 MB floppy is left out because it
  // is larger than k2hdBytes.
  if (IsFloppy(layout) && layout.container != Container::kFloppy144) length = k2hdBytes;
  if (layout.container == Container::kHdi || layout.container == Container::kNhd ||
      layout.container == Container::kHdn) {
    // Must match the size FormatVolume asked for, so it repeats the same product of cylinders and
    // cylinder bytes.
    length = VolumeCylinders(layout) * CylinderBytes(layout);
  }
  return Store(volume, bytes.substr(at, length), error);
}

const std::vector<DiskLayout>& AllContainers() {
  // Built on the first call and shared from then on, so the reference stays valid. Values follow
  // DiskLayout's field order: the rows ending in true spell out the defaults before it only to
  // reach allStored.
  static const std::vector<DiskLayout> all = {
      {"hdi-fat16-512", Container::kHdi, 512, false, 24},
      {"nhd-fat16-1024", Container::kNhd, 1024, false, 24},
      {"nhd-fat16-2048", Container::kNhd, 2048, false, 24, 4096},
      {"hdi-fat12-1024", Container::kHdi, 1024, true, 6},
      {"hdi256-fat16-1024", Container::kHdi, 1024, false, 12, 2048, 256},
      {"ibm-fat16-512", Container::kIbmDisk, 512, false, 24},
      {"ibm-logical-fat16-512", Container::kIbmLogical, 512, false, 24},
      {"bare-fat16-512", Container::kBareDisk, 512, false, 16},
      {"fdi-2hd", Container::kFdi},
      {"d88-2hd", Container::kD88},
      {"hdm-2hd", Container::kHdm},
      {"floppy-1440", Container::kFloppy144},
      {"nfd0-2hd", Container::kNfd0},
      {"nfd1-2hd", Container::kNfd1, 512, false, 16, 2048, 512, true},
      {"vfd-2hd", Container::kVfd, 512, false, 16, 2048, 512, true},
  };
  return all;
}

const std::vector<DiskLayout>& HostOnlyContainers() {
  // NFD r1 and Virtual98 FDD appear here again with allStored left false, which sends WrapVolume
  // down the other branch of their writers.
  static const std::vector<DiskLayout> all = {
      {"nfd1-copies-2hd", Container::kNfd1},
      {"vfd-fill-2hd", Container::kVfd},
      {"dim-2hd", Container::kDim},
      {"dcp-2hd", Container::kDcp},
      {"vhd256-fat16-1024", Container::kVhd, 1024, false, 12, 2048, 256},
      {"thd-fat16-512", Container::kThd, 512, false, 12, 2048, 256},
      {"slh-fat16-512", Container::kSlh, 512, false, 12},
      {"hdn-fat16-1024", Container::kHdn, 1024, false, 12},
  };
  return all;
}

}  // namespace imagebuilder

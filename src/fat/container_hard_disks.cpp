// PC-98 hard disks stored flat behind a header of their geometry: the
// Virtual98 .HDD ("VHD1.00" and a NUL, a 220-byte header), SL9821's .SLH
// ("HDIM", 512 bytes), T98's .THD (no magic: the cylinder count and zeros,
// 256 bytes) and headerless .HDN SCSI disks. Their writers allocate
// lazily, so a file may end before its disk does: the rest reads as zeros
// and a write there grows the file.
#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/container_formats.h"
#include "fat/layout.h"
#include "fat/partitions.h"

namespace fat {
namespace {

constexpr uint8_t kVhdMagic[] = {'V', 'H', 'D', '1', '.', '0', '0', 0};
constexpr uint8_t kSlhMagic[] = {'H', 'D', 'I', 'M'};
constexpr DiskGeometry kThdGeometry = {256, 33, 8, 0};
constexpr uint32_t kHdnSectorBytes = 512;
constexpr uint32_t kHdnHeads = 8;
// The sectors per track SCSI BIOSes format such disks with; the first is
// taken unless only another places the partitions on boot sectors.
constexpr uint32_t kHdnSectorsPerTrack[] = {25, 32};

// A flat disk of `g` from `header` on, of `bytes` (at most the geometry's);
// a file longer than header and disk is a header that lies.
Claim Flat(const DiskIo* io, ContainerKind kind, const DiskGeometry& g, uint64_t header,
           uint64_t bytes, Opened* o) {
  if (!SaneGeometry(g) || bytes == 0 || bytes > GeometryBytes(g) || io->size > header + bytes) {
    return Claim::kDamaged;
  }
  o->kind = kind;
  o->geometry = g;
  o->dataOffset = header;
  o->diskBytes = bytes;
  o->grows = true;
  return Claim::kYes;
}

// True when every PC-98 partition entry of the disk starts on a boot
// sector in the geometry of `perTrack` sectors a track.
bool PartitionsFit(const DiskIo* io, uint32_t perTrack) {
  uint8_t table[kHdnSectorBytes];
  if (io->size < 2 * kHdnSectorBytes || io->read(kHdnSectorBytes, table, sizeof(table)) != kOk) {
    return false;
  }
  for (uint32_t i = 0; i < kHdnSectorBytes / kPc98EntryBytes; ++i) {
    const uint8_t* e = table + i * kPc98EntryBytes;
    if (e[kPc98EntryBoot] == 0 && e[kPc98EntrySystem] == 0) continue;
    const uint64_t sector = Pc98FirstSector(e, kHdnHeads, perTrack);
    uint8_t boot[kBootProbeBytes];
    const uint64_t at = sector * kHdnSectorBytes;
    if (at + sizeof(boot) > io->size || io->read(at, boot, sizeof(boot)) != kOk ||
        !LooksLikeBootSector(boot)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The sector count is the disk's size.
Claim ProbeVhd(const DiskIo* io, const uint8_t* h, Opened* o) {
  if (!SameBytes(h, kVhdMagic, sizeof(kVhdMagic))) return Claim::kNo;
  const DiskGeometry g = {Le16(h + kVhdSectorSize), h[kVhdSectors], h[kVhdHeads],
                          Le16(h + kVhdCylinders)};
  const uint64_t bytes = static_cast<uint64_t>(Le32(h + kVhdTotalSectors)) * g.sectorSize;
  return Flat(io, ContainerKind::kVhd, g, kVhdHeaderBytes, bytes, o);
}

Claim ProbeSlh(const DiskIo* io, const uint8_t* h, Opened* o) {
  if (!SameBytes(h, kSlhMagic, sizeof(kSlhMagic))) return Claim::kNo;
  const DiskGeometry g = {Le32(h + kSlhSectorSize), Le32(h + kSlhSectors), Le32(h + kSlhHeads),
                          Le32(h + kSlhCylinders)};
  return Flat(io, ContainerKind::kSlh, g, kSlhHeaderBytes, GeometryBytes(g), o);
}

// The cylinder count as a word at 0, every other header byte zero (one
// reader takes a dword at 0 and checks the zeros from 4 on; both hold).
Claim ProbeThd(const DiskIo* io, const uint8_t* h, Opened* o) {
  for (uint32_t i = kThdCylinders + 2; i < kThdHeaderBytes; ++i) {
    if (h[i] != 0) return Claim::kDamaged;
  }
  DiskGeometry g = kThdGeometry;
  g.cylinders = Le16(h + kThdCylinders);
  return Flat(io, ContainerKind::kThd, g, kThdHeaderBytes, GeometryBytes(g), o);
}

Claim ProbeHdn(const DiskIo* io, const uint8_t*, Opened* o) {
  if (io->size % kHdnSectorBytes != 0 || (io->size >> 41) != 0) return Claim::kDamaged;
  uint32_t perTrack = kHdnSectorsPerTrack[0];
  for (uint32_t candidate : kHdnSectorsPerTrack) {
    if (PartitionsFit(io, candidate)) {
      perTrack = candidate;
      break;
    }
  }
  // 32-bit division only: the sector count of any disk DOS reads fits.
  const uint32_t sectors = static_cast<uint32_t>(io->size >> 9);
  const DiskGeometry g = {kHdnSectorBytes, perTrack, kHdnHeads, sectors / (perTrack * kHdnHeads)};
  if (!SaneGeometry(g)) return Claim::kDamaged;
  o->kind = ContainerKind::kHdn;
  o->geometry = g;
  o->diskBytes = io->size;
  return Claim::kYes;
}

}  // namespace fat

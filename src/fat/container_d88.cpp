// D88 floppies: a header (name, write protect, media type, disk size, then
// 164 track offsets); each sector a 16-byte header (C, H, R, N, sectors in
// the track, ..., data size) and its data.
#include "fat/bytes.h"
#include "fat/container_formats.h"
#include "fat/layout.h"

namespace fat {
namespace {

constexpr uint32_t kMaxSectorsPerTrack = 64;

Status ReadTrackOffset(const DiskIo* io, uint32_t track, uint32_t* offset) {
  uint8_t field[sizeof(uint32_t)];
  const Status s = io->read(kD88TrackTable + track * sizeof(field), field, sizeof(field));
  *offset = Le32(field);
  return s;
}

}  // namespace

// A D88 floppy: its disk size field is the file's size, its tracks lie
// inside the file, and the first track's first sector gives the geometry.
Claim ProbeD88(const DiskIo* io, const uint8_t* h, Opened* o) {
  D88Map& d88 = Maps().d88;
  const uint32_t first = Le32(h + kD88TrackTable);
  const bool mine = io->size >= kD88HeaderBytes && Le32(h + kD88DiskSize) == io->size &&
                    first >= kD88TrackTable && first <= kD88HeaderBytes;
  if (!mine) return Claim::kNo;
  d88.tracks = 0;
  for (uint32_t t = 0; t < kD88Tracks; ++t) {
    uint32_t offset = 0;
    if (ReadTrackOffset(io, t, &offset) != kOk) return Claim::kDamaged;
    if (offset == 0) break;
    if (offset < first || offset + kD88SectorHeaderBytes > io->size) return Claim::kDamaged;
    d88.tracks = t + 1;
  }
  uint8_t sector[kD88SectorHeaderBytes];
  if (d88.tracks == 0 || io->read(first, sector, kD88SectorHeaderBytes) != kOk)
    return Claim::kDamaged;
  const uint32_t perTrack = Le16(sector + kD88SectorsInTrack);
  d88.geometry = {SizeOfCode(sector[kIdSizeCode]), perTrack, 2, (d88.tracks + 1) / 2};
  if (!SaneGeometry(d88.geometry) || perTrack > kMaxSectorsPerTrack) return Claim::kDamaged;
  o->kind = ContainerKind::kD88;
  o->writeProtected = h[kD88Protect] != 0;
  o->geometry = d88.geometry;
  o->mapped = true;
  o->diskBytes = static_cast<uint64_t>(d88.tracks) * perTrack * d88.geometry.sectorSize;
  return Claim::kYes;
}

// Sector R of a track is found by its header: the sectors of a track may
// be stored in any order.
Status LocateD88(const DiskIo* io, uint32_t sector, SectorPlace* place) {
  D88Map& d88 = Maps().d88;
  const uint32_t track = sector / d88.geometry.sectorsPerTrack;
  const uint32_t record = sector % d88.geometry.sectorsPerTrack + 1;
  uint32_t offset = 0;
  if (track >= d88.tracks) return kReadFault;
  Status s = ReadTrackOffset(io, track, &offset);
  if (s != kOk) return s;
  if (offset == 0) return kReadFault;
  uint64_t p = offset;
  uint32_t inTrack = 1;
  for (uint32_t i = 0; i < inTrack && i < kMaxSectorsPerTrack; ++i) {
    uint8_t h[kD88SectorHeaderBytes];
    if (p + kD88SectorHeaderBytes > io->size) return kReadFault;
    s = io->read(p, h, kD88SectorHeaderBytes);
    if (s != kOk) return s;
    inTrack = Le16(h + kD88SectorsInTrack);
    const uint32_t size = Le16(h + kD88DataSize);
    if (h[kIdRecord] == record) {
      if (size != d88.geometry.sectorSize || p + kD88SectorHeaderBytes + size > io->size)
        return kReadFault;
      place->at = p + kD88SectorHeaderBytes;
      return kOk;
    }
    p += kD88SectorHeaderBytes + size;
  }
  return kReadFault;
}

}  // namespace fat

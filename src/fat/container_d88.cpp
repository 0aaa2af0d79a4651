// D88 floppies: a 2B0h-byte header (name, write protect at 1Ah, media
// type, disk size at 1Ch, then 164 track offsets); each sector a 16-byte
// header (C, H, R, N, sectors in the track, ..., data size) and its data.
#include "fat/bytes.h"
#include "fat/container_formats.h"

namespace fat {
namespace {

constexpr uint32_t kHeaderBytes = 0x2B0;
constexpr uint32_t kTrackTable = 0x20;
constexpr uint32_t kTracks = 164;
constexpr uint32_t kSectorHeader = 16;
constexpr uint32_t kMaxSectorsPerTrack = 64;

uint32_t tracks = 0;
DiskGeometry geometry = {};

Status ReadTrackOffset(const DiskIo* io, uint32_t track, uint32_t* offset) {
  uint8_t field[4];
  const Status s = io->read(kTrackTable + track * 4, field, 4);
  *offset = Le32(field);
  return s;
}

}  // namespace

// A D88 floppy: its disk size field is the file's size, its tracks lie
// inside the file, and the first track's first sector gives the geometry.
Claim ProbeD88(const DiskIo* io, const uint8_t* h, Opened* o) {
  const uint32_t first = Le32(h + kTrackTable);
  const bool mine = io->size >= kHeaderBytes && Le32(h + 0x1C) == io->size &&
                    first >= kTrackTable && first <= kHeaderBytes;
  if (!mine) return Claim::kNo;
  tracks = 0;
  for (uint32_t t = 0; t < kTracks; ++t) {
    uint32_t offset = 0;
    if (ReadTrackOffset(io, t, &offset) != kOk) return Claim::kDamaged;
    if (offset == 0) break;
    if (offset < first || offset + kSectorHeader > io->size) return Claim::kDamaged;
    tracks = t + 1;
  }
  uint8_t sector[kSectorHeader];
  if (tracks == 0 || io->read(first, sector, kSectorHeader) != kOk) return Claim::kDamaged;
  const uint32_t perTrack = Le16(sector + 4);
  geometry = {128u << (sector[3] & 7), perTrack, 2, (tracks + 1) / 2};
  if (!SaneGeometry(geometry) || perTrack > kMaxSectorsPerTrack) return Claim::kDamaged;
  o->kind = ContainerKind::kD88;
  o->writeProtected = h[0x1A] != 0;
  o->geometry = geometry;
  o->mapped = true;
  o->diskBytes = static_cast<uint64_t>(tracks) * perTrack * geometry.sectorSize;
  return Claim::kYes;
}

// Sector R of a track is found by its header: the sectors of a track may
// be stored in any order.
Status LocateD88(const DiskIo* io, uint32_t sector, SectorPlace* place) {
  const uint32_t track = sector / geometry.sectorsPerTrack;
  const uint32_t record = sector % geometry.sectorsPerTrack + 1;
  uint32_t offset = 0;
  if (track >= tracks) return kReadFault;
  Status s = ReadTrackOffset(io, track, &offset);
  if (s != kOk) return s;
  if (offset == 0) return kReadFault;
  uint64_t p = offset;
  uint32_t inTrack = 1;
  for (uint32_t i = 0; i < inTrack && i < kMaxSectorsPerTrack; ++i) {
    uint8_t h[kSectorHeader];
    if (p + kSectorHeader > io->size) return kReadFault;
    s = io->read(p, h, kSectorHeader);
    if (s != kOk) return s;
    inTrack = Le16(h + 4);
    const uint32_t size = Le16(h + 14);
    if (h[2] == record) {
      if (size != geometry.sectorSize || p + kSectorHeader + size > io->size) return kReadFault;
      place->at = p + kSectorHeader;
      return kOk;
    }
    p += kSectorHeader + size;
  }
  return kReadFault;
}

}  // namespace fat

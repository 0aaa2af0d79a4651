// Floppies stored as whole tracks in track order (t = 2C + H), only the
// tracks a flag marks stored, each of the media type's fixed length: DIM
// ("DIFC HEADER  ", a 256-byte header: media type, 170 track flags, the
// overtrack flag) and DCP/DCU (no magic, a 162-byte header: media type,
// 160 track flags, the all-tracks flag). A track not stored reads as E5h,
// as the emulators fill it, and takes no write: the file would have to
// grow in its middle.
#include "fat/bytes.h"
#include "fat/container_formats.h"
#include "fat/layout.h"

namespace fat {
namespace {

struct Media {
  uint8_t type;
  uint8_t cylinders;
  uint8_t perTrack;
  uint16_t sectorSize;
};

constexpr uint8_t kDimMagic[] = "DIFC HEADER  ";
// 2HD keeps 77 cylinders, the others 80, unless the overtrack flag is set.
constexpr Media kDimMedia[] = {
    {0x00, 77, 8, 1024}, {0x01, 80, 9, 1024}, {0x02, 80, 15, 512},
    {0x03, 80, 9, 1024}, {0x09, 80, 18, 512},
};
// N88-BASIC: 26 sectors of 256 bytes by one reader's table, of 128 by its comment.
constexpr uint8_t kDimDisputed = 0x11;

constexpr uint32_t kDcpMaxTracks = 160;
constexpr Media kDcpMedia[] = {
    {0x01, 77, 8, 1024}, {0x02, 80, 15, 512}, {0x03, 80, 18, 512},
    {0x04, 80, 8, 512},  {0x05, 80, 9, 512},  {0x19, 80, 16, 256},
};
// 9 x 1024 and 26 x 256 2HD: 77 cylinders by one reader, 80 by another.
constexpr uint8_t kDcpDisputed[] = {0x08, 0x21};
// N88-BASIC 2HD: track 0 of 128-byte sectors, the rest of 256; no DOS disk.
constexpr uint8_t kDcpBasic = 0x11;

const Media* FindMedia(const Media* table, uint32_t count, uint8_t type) {
  for (uint32_t i = 0; i < count; ++i) {
    if (table[i].type == type) return &table[i];
  }
  return nullptr;
}

// Places the stored tracks one after another; the file must end where
// they do.
Claim Place(const DiskIo* io, const Media& m, uint32_t tracks, ContainerKind kind, TrackMap* map,
            Opened* o) {
  TrackMaps& maps = Maps().tracks;
  const uint32_t length = m.perTrack * m.sectorSize;
  uint32_t at = 0;
  for (uint32_t t = 0; t < kMaxMappedTracks; ++t) {
    map->trackAt[t] = at;
    if (map->stored[t]) at += length;
  }
  if (map->base + at != io->size) return Claim::kDamaged;
  map->perTrack = m.perTrack;
  map->sectorSize = m.sectorSize;
  map->tracks = tracks;
  maps.taken = map;
  o->kind = kind;
  o->geometry = {m.sectorSize, m.perTrack, 2, tracks / 2};
  o->mapped = true;
  o->diskBytes = static_cast<uint64_t>(tracks) * length;
  return Claim::kYes;
}

}  // namespace

Claim ProbeDim(const DiskIo* io, const uint8_t* h, Opened* o) {
  TrackMaps& maps = Maps().tracks;
  if (!SameBytes(h + kDimMagicAt, kDimMagic, sizeof(kDimMagic) - 1)) return Claim::kNo;
  if (h[kTrackMedia] == kDimDisputed) {
    o->refusal = kContainerDisputed;
    return Claim::kDamaged;
  }
  const Media* m = FindMedia(kDimMedia, sizeof(kDimMedia) / sizeof(*kDimMedia), h[kTrackMedia]);
  if (m == nullptr) return Claim::kDamaged;
  // Tracks past the nominal ones may be stored (an emulator writes all 170
  // back), but only the overtrack flag makes them part of the disk.
  const uint32_t tracks = h[kDimOvertrack] != 0 ? kMaxMappedTracks : m->cylinders * 2u;
  for (uint32_t t = 0; t < kMaxMappedTracks; ++t) maps.dim.stored[t] = h[kTrackFlags + t] != 0;
  maps.dim.base = kDimHeaderBytes;
  return Place(io, *m, tracks, ContainerKind::kDim, &maps.dim, o);
}

// A map that matches the file is taken; a file holding every track is
// taken whole whatever its map says, as some images' maps are wrong.
Claim ProbeDcp(const DiskIo* io, const uint8_t* h, Opened* o) {
  TrackMaps& maps = Maps().tracks;
  for (uint8_t type : kDcpDisputed) {
    if (h[kTrackMedia] == type) {
      o->refusal = kContainerDisputed;
      return Claim::kDamaged;
    }
  }
  if (h[kTrackMedia] == kDcpBasic) {
    o->refusal = kNotFat;
    return Claim::kDamaged;
  }
  const Media* m = FindMedia(kDcpMedia, sizeof(kDcpMedia) / sizeof(*kDcpMedia), h[kTrackMedia]);
  if (m == nullptr) return Claim::kDamaged;
  const uint32_t tracks = m->cylinders * 2u;
  maps.dcp.base = kDcpHeaderBytes;
  const uint64_t whole =
      maps.dcp.base + static_cast<uint64_t>(tracks) * m->perTrack * m->sectorSize;
  const bool all = h[kDcpAllTracks] == 1 || io->size == whole;
  for (uint32_t t = 0; t < kMaxMappedTracks; ++t) {
    maps.dcp.stored[t] = t < tracks && t < kDcpMaxTracks && (all || h[kTrackFlags + t] != 0);
  }
  return Place(io, *m, tracks, ContainerKind::kDcp, &maps.dcp, o);
}

Status LocateTracks(const DiskIo*, uint32_t sector, SectorPlace* place) {
  TrackMaps& maps = Maps().tracks;
  const TrackMap& map = *maps.taken;
  const uint32_t track = sector / map.perTrack;
  if (track >= map.tracks) return kReadFault;
  if (!map.stored[track]) {
    place->where = Where::kAbsent;
    return kOk;
  }
  place->at = map.base + map.trackAt[track] + (sector % map.perTrack) * map.sectorSize;
  return kOk;
}

}  // namespace fat

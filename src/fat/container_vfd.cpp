// Virtual98 floppies (.FDD): "VFD1.0" at 0, write protect, a table of 160
// tracks x 26 slots of 12-byte sector IDs (C, H, R, N, fill byte, DDAM,
// MFM, HD, dword file offset of the data), the data after the header in
// any order. A sector whose offset is FFFFFFFFh (or 0, which lies inside
// the header) is not in the file: it reads as its fill byte repeated, as
// the free clusters of a formatted disk usually are.
#include "fat/bytes.h"
#include "fat/container_formats.h"
#include "fat/layout.h"

namespace fat {
namespace {

constexpr uint8_t kMagic[] = {'V', 'F', 'D', '1', '.', '0'};
constexpr uint8_t kUnused = 0xFF;  // a slot's C byte when it holds no sector
constexpr uint32_t kNotStored = 0xFFFFFFFF;
constexpr uint32_t kMaxN = 3;

bool Stored(const uint8_t* id) {
  const uint32_t data = Le32(id + kVfdIdData);
  return data != kNotStored && data != 0;
}

// The track's row of IDs, read each time: an appended sector changes it.
Status LoadRow(const DiskIo* io, uint32_t track) {
  VfdMap& vfd = Maps().vfd;
  return io->read(kVfdTable + track * kVfdRowBytes, vfd.row, kVfdRowBytes);
}

}  // namespace

// Every stored sector must lie in the file, past the header.
Claim ProbeVfd(const DiskIo* io, const uint8_t* h, Opened* o) {
  VfdMap& vfd = Maps().vfd;
  if (!SameBytes(h, kMagic, sizeof(kMagic))) return Claim::kNo;
  if (io->size < kVfdHeaderBytes) return Claim::kDamaged;
  vfd.tracks = 0;
  vfd.perTrack = 0;
  for (uint32_t t = 0; t < kVfdTracks; ++t) {
    if (LoadRow(io, t) != kOk) return Claim::kDamaged;
    for (uint32_t j = 0; j < kVfdSlots; ++j) {
      const uint8_t* id = vfd.row + j * kVfdIdBytes;
      if (id[kIdCylinder] == kUnused) continue;
      vfd.tracks = t + 1;
      if (t == 0) {
        if (vfd.perTrack == 0) vfd.sizeCode = id[kIdSizeCode];
        if (id[kIdSizeCode] == vfd.sizeCode) ++vfd.perTrack;
      }
      const uint64_t data = Le32(id + kVfdIdData);
      if (Stored(id) && (data < kVfdHeaderBytes || data + SizeOfCode(id[kIdSizeCode]) > io->size)) {
        return Claim::kDamaged;
      }
    }
  }
  if (vfd.tracks == 0 || vfd.sizeCode > kMaxN) return Claim::kDamaged;
  o->geometry = {128u << vfd.sizeCode, vfd.perTrack, 2, (vfd.tracks + 1) / 2};
  if (!SaneGeometry(o->geometry)) return Claim::kDamaged;
  o->kind = ContainerKind::kVfd;
  o->writeProtected = Le16(h + kVfdProtect) != 0;
  o->mapped = true;
  o->diskBytes = static_cast<uint64_t>(vfd.tracks) * vfd.perTrack * o->geometry.sectorSize;
  return Claim::kYes;
}

Status LocateVfd(const DiskIo* io, uint32_t sector, SectorPlace* place) {
  VfdMap& vfd = Maps().vfd;
  const uint32_t track = sector / vfd.perTrack;
  const uint32_t record = sector % vfd.perTrack + 1;
  if (track >= vfd.tracks) return kReadFault;
  const Status s = LoadRow(io, track);
  if (s != kOk) return s;
  for (uint32_t j = 0; j < kVfdSlots; ++j) {
    const uint8_t* id = vfd.row + j * kVfdIdBytes;
    if (id[kIdCylinder] == kUnused || id[kIdRecord] != record || id[kIdSizeCode] != vfd.sizeCode)
      continue;
    if (Stored(id)) {
      place->at = Le32(id + kVfdIdData);
    } else {
      place->where = Where::kFill;
      place->fill = id[kVfdIdFill];
      place->idAt = kVfdTable + track * kVfdRowBytes + j * kVfdIdBytes;
    }
    return kOk;
  }
  return kReadFault;
}

}  // namespace fat

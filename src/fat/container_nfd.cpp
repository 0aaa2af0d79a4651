// T98-Next NFD floppies. Both revisions: "T98FDDIMAGE.R0" or ".R1" and a
// NUL at 0, the header size (where sector data begins), write protect.
// Revision 0 holds a fixed table of 163 tracks x 26 slots of 16-byte
// sector IDs, the data packed in table order; revision 1 holds 164
// track-block offsets, each block a 16-byte track header (sector IDs,
// special-read IDs) and the IDs, the data packed track by track, each
// sector in 1 + its retry count copies. A slot's sector is
// found by its C/H/R: slots are in the order they were read, not R order.
#include "fat/bytes.h"
#include "fat/container_formats.h"
#include "fat/layout.h"

namespace fat {
namespace {

constexpr uint8_t kMagic0[] = "T98FDDIMAGE.R0";
constexpr uint8_t kMagic1[] = "T98FDDIMAGE.R1";
constexpr uint8_t kUnused = 0xFF;  // a slot's C byte when it holds no sector
constexpr uint32_t kMaxN = 3;      // 1024-byte sectors

uint32_t Copies(const uint8_t* id) { return Maps().nfd.revision1 ? 1u + id[kNfd1IdRetries] : 1u; }
uint32_t DataBytes(const uint8_t* id) { return SizeOfCode(id[kIdSizeCode]) * Copies(id); }

Claim ProbeHeader(const DiskIo* io, const uint8_t* h, const uint8_t* magic, uint32_t least) {
  if (!SameBytes(h, magic, kNfdMagicBytes)) return Claim::kNo;
  const uint32_t headSize = Le32(h + kNfdHeaderSize);
  if (io->size < least || headSize < least || headSize > io->size) return Claim::kDamaged;
  return Claim::kYes;
}

// The geometry from track 0: its sectors' count and size, 2 heads.
Claim Finish(const DiskIo* io, const uint8_t* h, uint64_t dataEnd, Opened* o) {
  NfdMap& nfd = Maps().nfd;
  if (nfd.tracks == 0 || dataEnd > io->size) return Claim::kDamaged;
  nfd.idsTrack = 0xFFFFFFFF;
  nfd.perTrack = 0;
  for (uint32_t j = 0; j < nfd.idCount[0]; ++j) {
    uint8_t id[kNfdIdBytes];
    const uint64_t at =
        nfd.revision1 ? nfd.trackIds[0] + j * kNfdIdBytes : kNfdTable + j * kNfdIdBytes;
    if (io->read(at, id, kNfdIdBytes) != kOk) return Claim::kDamaged;
    if (!nfd.revision1 && id[kIdCylinder] == kUnused) continue;
    if (nfd.perTrack == 0) nfd.sizeCode = id[kIdSizeCode];
    if (id[kIdSizeCode] == nfd.sizeCode) ++nfd.perTrack;
  }
  if (nfd.sizeCode > kMaxN) return Claim::kDamaged;
  o->geometry = {128u << nfd.sizeCode, nfd.perTrack, 2, (nfd.tracks + 1) / 2};
  if (!SaneGeometry(o->geometry)) return Claim::kDamaged;
  o->kind = nfd.revision1 ? ContainerKind::kNfd1 : ContainerKind::kNfd0;
  o->writeProtected = h[kNfdProtect] != 0;
  o->mapped = true;
  o->diskBytes = static_cast<uint64_t>(nfd.tracks) * nfd.perTrack * o->geometry.sectorSize;
  return Claim::kYes;
}

Status LoadIds(const DiskIo* io, uint32_t track) {
  NfdMap& nfd = Maps().nfd;
  if (track == nfd.idsTrack) return kOk;
  nfd.idsTrack = 0xFFFFFFFF;
  const uint64_t at =
      nfd.revision1 ? nfd.trackIds[track] : kNfdTable + track * kNfd0Slots * kNfdIdBytes;
  const Status s = io->read(at, nfd.ids, nfd.idCount[track] * kNfdIdBytes);
  if (s == kOk) nfd.idsTrack = track;
  return s;
}

}  // namespace

Claim ProbeNfd0(const DiskIo* io, const uint8_t* h, Opened* o) {
  NfdMap& nfd = Maps().nfd;
  const Claim claim = ProbeHeader(io, h, kMagic0, kNfd0HeaderBytes);
  if (claim != Claim::kYes) return claim;
  nfd.revision1 = false;
  nfd.tracks = 0;
  nfd.idsTrack = 0xFFFFFFFF;
  uint64_t at = Le32(h + kNfdHeaderSize);
  for (uint32_t t = 0; t < kNfd0Tracks; ++t) {
    nfd.trackData[t] = at;
    nfd.idCount[t] = kNfd0Slots;
    nfd.trackDiag[t] = false;
    if (LoadIds(io, t) != kOk) return Claim::kDamaged;
    for (uint32_t j = 0; j < kNfd0Slots; ++j) {
      const uint8_t* id = nfd.ids + j * kNfdIdBytes;
      if (id[kIdCylinder] == kUnused) continue;
      at += DataBytes(id);
      nfd.tracks = t + 1;
      if (at > io->size) return Claim::kDamaged;
    }
  }
  return Finish(io, h, at, o);
}

// Revision 1. The data of the tracks follows in track order, which is the
// order of their blocks in every file the format's writers make; a file
// whose blocks lie in another order is refused, since its readers disagree
// on where such a file's data lies.
Claim ProbeNfd1(const DiskIo* io, const uint8_t* h, Opened* o) {
  NfdMap& nfd = Maps().nfd;
  const Claim claim = ProbeHeader(io, h, kMagic1, kNfd1HeaderBytes);
  if (claim != Claim::kYes) return claim;
  nfd.revision1 = true;
  nfd.tracks = 0;
  nfd.idsTrack = 0xFFFFFFFF;
  const uint32_t headSize = Le32(h + kNfdHeaderSize);
  uint8_t offsets[kNfd1Tracks * 4];
  if (io->read(kNfdTable, offsets, sizeof(offsets)) != kOk) return Claim::kDamaged;
  uint64_t at = headSize;
  uint32_t lastBlock = 0;
  for (uint32_t t = 0; t < kNfd1Tracks; ++t) {
    const uint32_t block = Le32(offsets + t * 4);
    nfd.trackData[t] = at;
    nfd.idCount[t] = 0;
    nfd.trackDiag[t] = false;
    if (block == 0) continue;
    uint8_t head[kNfdIdBytes];
    if (block < kNfd1HeaderBytes || block <= lastBlock || block > headSize - kNfdIdBytes ||
        io->read(block, head, kNfdIdBytes) != kOk) {
      return Claim::kDamaged;
    }
    lastBlock = block;
    const uint32_t sectors = Le16(head + kNfd1TrackSectors);
    const uint32_t diag = Le16(head + kNfd1TrackDiags);
    const uint64_t end = block + kNfdIdBytes + static_cast<uint64_t>(sectors + diag) * kNfdIdBytes;
    if (sectors > kNfdMaxIds || end > headSize) return Claim::kDamaged;
    nfd.trackIds[t] = block + kNfdIdBytes;
    nfd.idCount[t] = static_cast<uint16_t>(sectors);
    nfd.trackDiag[t] = diag != 0;
    if (LoadIds(io, t) != kOk) return Claim::kDamaged;
    for (uint32_t j = 0; j < sectors; ++j) at += DataBytes(nfd.ids + j * kNfdIdBytes);
    for (uint32_t j = 0; j < diag; ++j) {
      uint8_t id[kNfdIdBytes];
      if (io->read(nfd.trackIds[t] + (sectors + j) * kNfdIdBytes, id, kNfdIdBytes) != kOk) {
        return Claim::kDamaged;
      }
      at += static_cast<uint64_t>(Le32(id + kNfd1DiagLength)) * (1u + id[kNfd1DiagRetries]);
      if (at > io->size) return Claim::kDamaged;
    }
    if (at > io->size) return Claim::kDamaged;
    if (sectors != 0) nfd.tracks = t + 1;
  }
  return Finish(io, h, at, o);
}

// Sector R of the track, by its R and N as the emulators look it up; the
// data of the slots before it comes first.
Status LocateNfd(const DiskIo* io, uint32_t sector, SectorPlace* place) {
  NfdMap& nfd = Maps().nfd;
  const uint32_t track = sector / nfd.perTrack;
  const uint32_t record = sector % nfd.perTrack + 1;
  if (track >= nfd.tracks) return kReadFault;
  const Status s = LoadIds(io, track);
  if (s != kOk) return s;
  uint64_t at = nfd.trackData[track];
  for (uint32_t j = 0; j < nfd.idCount[track]; ++j) {
    const uint8_t* id = nfd.ids + j * kNfdIdBytes;
    if (!nfd.revision1 && id[kIdCylinder] == kUnused) continue;
    if (id[kIdRecord] == record && id[kIdSizeCode] == nfd.sizeCode) {
      place->at = at;
      place->copies = static_cast<uint8_t>(Copies(id));
      place->locked = nfd.trackDiag[track];
      return kOk;
    }
    at += DataBytes(id);
  }
  return kReadFault;
}

}  // namespace fat

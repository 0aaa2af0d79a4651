#include "fat/container.h"

#include "fat/bytes.h"

namespace fat {
namespace {

constexpr uint8_t kNhdSignature[] = "T98HDDIMAGE.R0";
constexpr uint32_t kNhdHeaderBytes = 512;
constexpr uint32_t kHdiHeaderBytes = 32;
constexpr uint8_t kFdiTypes[] = {0x10, 0x30, 0x90};
constexpr uint32_t kD88HeaderBytes = 0x2B0;
constexpr uint32_t kD88TrackTable = 0x20;
constexpr uint32_t kD88Tracks = 164;
constexpr uint32_t kD88SectorHeader = 16;
constexpr uint32_t kD88MaxSectorsPerTrack = 64;
constexpr uint64_t kHdmBytes = 77ull * 2 * 8 * 1024;

const DiskIo* io = nullptr;
ContainerKind kind = ContainerKind::kRaw;
DiskGeometry geometry = {};
uint64_t dataOffset = 0;  // where the disk begins in the file (not for D88)
uint64_t diskBytes = 0;
uint32_t d88Tracks = 0;
bool writeProtected = false;  // the container's own write-protect flag (D88)

bool ValidSectorSize(uint32_t size) {
  return size == 256 || size == 512 || size == 1024 || size == 2048;
}

bool SaneGeometry(const DiskGeometry& g) {
  return ValidSectorSize(g.sectorSize) && g.sectorsPerTrack > 0 && g.sectorsPerTrack <= 255 &&
         g.heads > 0 && g.heads <= 255 && g.cylinders > 0 && g.cylinders <= 65535;
}

uint64_t GeometryBytes(const DiskGeometry& g) {
  return static_cast<uint64_t>(g.sectorSize) * g.sectorsPerTrack * g.heads * g.cylinders;
}

// A header of eight dwords (HDI and FDI share it): 0, type, header size,
// data size, sector size, sectors, heads, cylinders.
Status TryHdiHeader(const uint8_t* h, bool* taken) {
  *taken = false;
  if (Le32(h) != 0) return kOk;
  const DiskGeometry g = {Le32(h + 16), Le32(h + 20), Le32(h + 24), Le32(h + 28)};
  const uint64_t header = Le32(h + 8);
  const uint64_t data = Le32(h + 12);
  if (!SaneGeometry(g) || header < kHdiHeaderBytes) return kOk;
  // The fields look like a header: from here on a lie is damage, not raw data.
  *taken = true;
  if (data != GeometryBytes(g) || header + data > io->size) return kContainerDamaged;
  kind = ContainerKind::kHdi;
  for (uint8_t type : kFdiTypes) {
    if (Le32(h + 4) == type) kind = ContainerKind::kFdi;
  }
  geometry = g;
  dataOffset = header;
  diskBytes = data;
  return kOk;
}

Status TryNhdHeader(const uint8_t* h, bool* taken) {
  *taken = SameBytes(h, kNhdSignature, sizeof(kNhdSignature));
  if (!*taken) return kOk;
  const DiskGeometry g = {Le16(h + 0x11C), Le16(h + 0x11A), Le16(h + 0x118), Le32(h + 0x114)};
  const uint64_t header = Le32(h + 0x110);
  if (!SaneGeometry(g) || header < kNhdHeaderBytes || header + GeometryBytes(g) > io->size) {
    return kContainerDamaged;
  }
  kind = ContainerKind::kNhd;
  geometry = g;
  dataOffset = header;
  diskBytes = GeometryBytes(g);
  return kOk;
}

Status ReadTrackOffset(uint32_t track, uint32_t* offset) {
  uint8_t field[4];
  const Status s = io->read(kD88TrackTable + track * 4, field, 4);
  *offset = Le32(field);
  return s;
}

// Finds sector `record` (R, from 1) of a D88 track: the file offset of its
// data. Sectors in a track may be stored in any order.
Status FindD88Sector(uint32_t track, uint32_t record, uint64_t* at) {
  uint32_t offset = 0;
  Status s = ReadTrackOffset(track, &offset);
  if (s != kOk) return s;
  if (offset == 0) return kReadFault;
  uint64_t p = offset;
  uint32_t inTrack = 1;
  for (uint32_t i = 0; i < inTrack && i < kD88MaxSectorsPerTrack; ++i) {
    uint8_t h[kD88SectorHeader];
    if (p + kD88SectorHeader > io->size) return kReadFault;
    s = io->read(p, h, kD88SectorHeader);
    if (s != kOk) return s;
    inTrack = Le16(h + 4);
    const uint32_t size = Le16(h + 14);
    if (h[2] == record) {
      if (size != geometry.sectorSize || p + kD88SectorHeader + size > io->size) return kReadFault;
      *at = p + kD88SectorHeader;
      return kOk;
    }
    p += kD88SectorHeader + size;
  }
  return kReadFault;
}

// A D88 floppy: its disk size field is the file's size, its tracks lie
// inside the file, and the first track's first sector gives the geometry.
Status TryD88(const uint8_t* h, bool* taken) {
  const uint32_t first = Le32(h + kD88TrackTable);
  *taken = io->size >= kD88HeaderBytes && Le32(h + 0x1C) == io->size && first >= kD88TrackTable &&
           first <= kD88HeaderBytes;
  if (!*taken) return kOk;
  uint32_t tracks = 0;
  for (uint32_t t = 0; t < kD88Tracks; ++t) {
    uint32_t offset = 0;
    const Status s = ReadTrackOffset(t, &offset);
    if (s != kOk) return s;
    if (offset == 0) break;
    if (offset < first || offset + kD88SectorHeader > io->size) return kContainerDamaged;
    tracks = t + 1;
  }
  uint8_t sector[kD88SectorHeader];
  if (tracks == 0 || io->read(first, sector, kD88SectorHeader) != kOk) return kContainerDamaged;
  const uint32_t sectorSize = 128u << (sector[3] & 7);
  const uint32_t perTrack = Le16(sector + 4);
  kind = ContainerKind::kD88;
  writeProtected = h[0x1A] != 0;
  geometry = {sectorSize, perTrack, 2, (tracks + 1) / 2};
  if (!SaneGeometry(geometry) || perTrack > kD88MaxSectorsPerTrack) return kContainerDamaged;
  d88Tracks = tracks;
  diskBytes = static_cast<uint64_t>(tracks) * perTrack * sectorSize;
  return kOk;
}

// Runs `count` bytes from disk offset `offset` through the file, split at
// D88 sectors, which lie apart in the file.
template <typename Move>
Status Span(uint64_t offset, uint32_t count, Status outside, Move move) {
  if (offset > diskBytes || count > diskBytes - offset) return outside;
  if (kind != ContainerKind::kD88) return move(dataOffset + offset, 0u, count);
  uint32_t done = 0;
  while (done < count) {
    // A D88 floppy is far below 4 GB: 32-bit arithmetic, no 64-bit division.
    const uint32_t at = static_cast<uint32_t>(offset + done);
    const uint32_t sector = at / geometry.sectorSize;
    const uint32_t within = at % geometry.sectorSize;
    uint32_t piece = geometry.sectorSize - within;
    if (piece > count - done) piece = count - done;
    uint64_t data = 0;
    const uint32_t track = sector / geometry.sectorsPerTrack;
    const uint32_t record = sector % geometry.sectorsPerTrack + 1;
    Status s = track < d88Tracks ? FindD88Sector(track, record, &data) : outside;
    if (s == kOk) s = move(data + within, done, piece);
    if (s != kOk) return s;
    done += piece;
  }
  return kOk;
}

}  // namespace

Status OpenContainer(const DiskIo* image) {
  io = image;
  kind = ContainerKind::kRaw;
  geometry = {512, 0, 0, 0};
  dataOffset = 0;
  diskBytes = image->size;
  d88Tracks = 0;
  writeProtected = false;
  uint8_t header[kNhdHeaderBytes];
  if (image->size < kNhdHeaderBytes) return kNotAContainer;
  Status s = image->read(0, header, sizeof(header));
  if (s != kOk) return s;
  bool taken = false;
  s = TryNhdHeader(header, &taken);
  if (!taken) s = TryD88(header, &taken);
  if (!taken) s = TryHdiHeader(header, &taken);
  if (s != kOk || taken) return s;
  if (image->size == kHdmBytes) {
    kind = ContainerKind::kHdm;
    geometry = {1024, 8, 2, 77};
  }
  return kOk;
}

ContainerKind Kind() { return kind; }
const DiskGeometry& Geometry() { return geometry; }
uint64_t DiskBytes() { return diskBytes; }
bool DiskReadOnly() { return io->readOnly || writeProtected; }

Status ReadDisk(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return Span(offset, count, kReadFault, [buffer](uint64_t at, uint32_t done, uint32_t n) {
    return io->read(at, buffer + done, n);
  });
}

Status WriteDisk(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  if (DiskReadOnly()) return kWriteProtected;
  return Span(offset, count, kWriteFault, [buffer](uint64_t at, uint32_t done, uint32_t n) {
    return io->write(at, buffer + done, n);
  });
}

Status FlushDisk() { return DiskReadOnly() ? kOk : io->flush(); }

}  // namespace fat

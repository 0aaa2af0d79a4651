// What each container format gives the container layer: a probe that says
// whether the image is of the format, and, for the formats whose sectors
// lie apart in the file, where one sector lies. Each format keeps what its
// probe found in its own map of the open container; only the probe the
// container layer takes is asked for sectors afterwards.
#pragma once

#include <stdint.h>

#include "fat/container.h"
#include "fat/disk_io.h"
#include "fat/layout.h"
#include "fat/status.h"

namespace fat {

// The bytes every probe sees: the file's first ones (the rest it reads).
constexpr uint32_t kProbeBytes = 512;

enum class Claim : uint8_t {
  kNo,       // not of this format
  kYes,      // of this format, its header consistent with the file
  kDamaged,  // of this format by its magic or extension, but its header lies
};

// What a probe found of a disk.
struct Opened {
  ContainerKind kind;
  DiskGeometry geometry;
  uint64_t dataOffset;  // flat disks: where the disk begins in the file
  uint64_t diskBytes;
  bool writeProtected;  // the container's own flag
  bool mapped;          // sectors found one by one through the format's Locate
  bool grows;           // a flat disk whose file may end before the disk does
  Status refusal;       // Claim::kDamaged: why (kContainerDamaged unless set)
};

// Where one sector of the disk lies in the file.
enum class Where : uint8_t {
  kStored,  // at `at`, in `copies` copies one after another
  kFill,    // not in the file: it reads as `fill` repeated (Virtual98)
  kAbsent,  // on a track the file does not store: reads as kAbsentByte
};
constexpr uint8_t kAbsentByte = 0xE5;

struct SectorPlace {
  Where where;
  uint64_t at;
  uint8_t copies;
  uint8_t fill;
  uint64_t idAt;  // kFill: the file offset of the sector's ID in the table
  bool locked;    // a write there would touch special-read data: refused
};

// What the probes find of an image and the Locates read, a map for each
// format, held with the open container. Each probe writes only its own
// map: a probe of another format never spoils the map of the one taken.
struct D88Map {
  uint32_t tracks;
  DiskGeometry geometry;
};

constexpr uint32_t kNfdMaxIds = 64;  // sector IDs of one r1 track this reader takes
struct NfdMap {
  bool revision1;
  uint32_t tracks;                  // tracks holding sectors, from 0
  uint32_t sizeCode;                // N of the disk's sectors
  uint32_t perTrack;                // sectors of that size on track 0
  uint64_t trackData[kNfd1Tracks];  // file offset of each track's data
  uint32_t trackIds[kNfd1Tracks];   // r1: file offset of the track's sector IDs
  uint16_t idCount[kNfd1Tracks];
  bool trackDiag[kNfd1Tracks];  // r1: the track holds special-read data
  // The sector IDs of the track last looked at.
  uint8_t ids[kNfdMaxIds * kNfdIdBytes];
  uint32_t idsTrack;
};

constexpr uint32_t kVfdRowBytes = kVfdSlots * kVfdIdBytes;
// And the row of IDs last read.
struct VfdMap {
  uint32_t tracks;
  uint32_t perTrack;
  uint32_t sizeCode;
  uint8_t row[kVfdRowBytes];
};

// DIM and DCP/DCU: where each stored track lies.
constexpr uint32_t kMaxMappedTracks = 170;
struct TrackMap {
  uint64_t base;
  uint32_t perTrack;
  uint32_t sectorSize;
  uint32_t tracks;
  bool stored[kMaxMappedTracks];
  uint32_t trackAt[kMaxMappedTracks];  // from `base`
};
struct TrackMaps {
  TrackMap dim;
  TrackMap dcp;
  const TrackMap* taken;
};

struct FormatMaps {
  D88Map d88;
  NfdMap nfd;
  VfdMap vfd;
  TrackMaps tracks;
};

// The maps of the open container.
FormatMaps& Maps();

using ProbeFn = Claim (*)(const DiskIo* io, const uint8_t* head, Opened* opened);
using LocateFn = Status (*)(const DiskIo* io, uint32_t sector, SectorPlace* place);

// The formats, each in its own file. The probes of formats without magic
// are asked only when the file's extension names the format.
Claim ProbeD88(const DiskIo* io, const uint8_t* head, Opened* opened);
Status LocateD88(const DiskIo* io, uint32_t sector, SectorPlace* place);
Claim ProbeNfd0(const DiskIo* io, const uint8_t* head, Opened* opened);
Claim ProbeNfd1(const DiskIo* io, const uint8_t* head, Opened* opened);
Status LocateNfd(const DiskIo* io, uint32_t sector, SectorPlace* place);
Claim ProbeDim(const DiskIo* io, const uint8_t* head, Opened* opened);
Claim ProbeDcp(const DiskIo* io, const uint8_t* head, Opened* opened);
Status LocateTracks(const DiskIo* io, uint32_t sector, SectorPlace* place);
Claim ProbeVfd(const DiskIo* io, const uint8_t* head, Opened* opened);
Status LocateVfd(const DiskIo* io, uint32_t sector, SectorPlace* place);
Claim ProbeVhd(const DiskIo* io, const uint8_t* head, Opened* opened);
Claim ProbeSlh(const DiskIo* io, const uint8_t* head, Opened* opened);
Claim ProbeThd(const DiskIo* io, const uint8_t* head, Opened* opened);
Claim ProbeHdn(const DiskIo* io, const uint8_t* head, Opened* opened);

// Geometry checks the formats share.
bool SaneGeometry(const DiskGeometry& g);
uint64_t GeometryBytes(const DiskGeometry& g);

}  // namespace fat

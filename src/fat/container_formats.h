// What each container format gives the container layer: a probe that says
// whether the image is of the format, and, for the formats whose sectors
// lie apart in the file, where one sector lies. Each format keeps what its
// probe found in its own file; only the probe the container layer takes is
// asked for sectors afterwards.
#pragma once

#include <stdint.h>

#include "fat/container.h"
#include "fat/disk_io.h"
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
};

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

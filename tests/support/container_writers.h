// Writers and readers of the PC-98 disk formats beyond HDI, NHD, FDI and
// D88, for the tests: each wraps the bytes of a disk into the format's file
// as the format's own tools lay it out, and takes the disk out again. They
// are written from the formats' byte layouts, apart from the FAT layer's
// readers, so that the two check each other.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace containerwriters {

// A floppy of two heads: `tracks` tracks (t = 2C + H) of `perTrack`
// sectors of `sectorSize` bytes, sector R at (t * perTrack + R - 1).
struct Floppy {
  uint32_t sectorSize;
  uint32_t perTrack;
  uint32_t tracks;
};

// NFD revision 0: every track's slots in reverse R order.
std::string NfdR0(const std::string& disk, const Floppy& f);
std::string FromNfdR0(const std::string& image, const Floppy& f);

// NFD revision 1: slots in reverse R order; every sector whose number is
// a multiple of `retryEvery` (0: none) stored in 1 + (R % 3) copies; track
// `diagTrack` (or none when beyond the disk) carries one special-read ID
// and its 64 bytes of data after its sectors.
std::string NfdR1(const std::string& disk, const Floppy& f, uint32_t retryEvery = 3,
                  uint32_t diagTrack = 0xFFFFFFFF);
std::string FromNfdR1(const std::string& image, const Floppy& f);
// The copies of every sector of an NFD r1 image are the same bytes.
bool NfdR1CopiesAgree(const std::string& image);

// DIM of `media` type: the tracks `stored` marks (all when empty).
std::string Dim(const std::string& disk, uint8_t media, const Floppy& f,
                const std::vector<bool>& stored = {});
// Tracks not stored come back as E5h.
std::string FromDim(const std::string& image, const Floppy& f);

// Virtual98 FDD: the sectors' data in a shuffled order; a sector of one
// repeated byte stored only as that fill byte unless `storeUniform`.
std::string Vfd(const std::string& disk, const Floppy& f, bool storeUniform = false);
std::string FromVfd(const std::string& image, const Floppy& f);

// DCP of `media` type: the tracks `stored` marks (all when empty, with
// the all-tracks flag set).
std::string Dcp(const std::string& disk, uint8_t media, const Floppy& f,
                const std::vector<bool>& stored = {});
std::string FromDcp(const std::string& image, const Floppy& f);

// The hard disks, flat behind a header, the file cut after the disk's
// last sector that holds anything but zeros when `cut`.
struct HardDisk {
  uint32_t sectorSize;
  uint32_t perTrack;
  uint32_t heads;
  uint32_t cylinders;
};
std::string Vhd(const std::string& disk, const HardDisk& g, bool cut);
std::string Thd(const std::string& disk, const HardDisk& g, bool cut);
std::string Slh(const std::string& disk, const HardDisk& g, bool cut);
// The disk behind `header` bytes, the part the file lacks as zeros.
std::string FromFlat(const std::string& image, uint32_t header, const HardDisk& g);

constexpr uint32_t kVhdHeader = 0xDC;
constexpr uint32_t kThdHeader = 0x100;
constexpr uint32_t kSlhHeader = 0x200;

}  // namespace containerwriters

// The fuzz target's disk-image input: "IMG:" (or "IMG.EXT:", the image's
// file name extension, for the formats it picks) and the bytes of an image. The
// FAT layer takes the image as the image mode does (container, partitions,
// volume, the folder holding COMM.DRV and the checks on it), then patches
// the driver by the file calls /P makes. It must never read or write
// outside the image, never write into an image it refused, and leave an
// image it takes again with the new driver in place.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace fuzz {

bool IsImageInput(const uint8_t* data, size_t size);
void RunImageInput(const uint8_t* data, size_t size);

// Small images made here: a bare FAT12 volume of 256-byte sectors, the same
// behind an HDI header with a PC-98 table, behind an IBM table, as a
// logical drive of an IBM extended partition, and in each of the floppy and
// hard-disk formats beyond those.
std::vector<std::vector<uint8_t>> ImageSeeds();

// True when the image input is taken as the image mode takes it: a
// volume, the one folder holding COMM.DRV, its checks passed.
bool TakesImage(const std::vector<uint8_t>& input);

}  // namespace fuzz

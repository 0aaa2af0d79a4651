// One fuzz input: a header that chooses the command line, the files found
// beside COMM.DRV and up to two faults of the test double, then COMM.DRV
// itself (or a disk image, as fuzz_image.h tells). Runs the whole program
// against the test double, checks that nothing outside the image was
// touched, and hands the run to the judge (judge.h); a violation aborts, for
// the fuzzer to keep the input.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace fuzz {

void RunOneInput(const uint8_t* data, size_t size);

// The header's size: command line, files found, two faults of three bytes.
constexpr size_t kHeaderSize = 8;

// Inputs made from the fixture builder: every state and size that matters,
// and faults at the calls where a driver is most easily lost.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace fuzz

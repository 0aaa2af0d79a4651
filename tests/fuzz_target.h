// One fuzz input: the first byte chooses the command line, the rest is
// COMM.DRV. Runs the whole program against the test double and checks that
// nothing outside the image was touched and the driver was never lost.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace fuzz {

void RunOneInput(const uint8_t* data, size_t size);

// Inputs made from the fixture builder: every state and size that matters.
std::vector<std::vector<uint8_t>> SeedInputs();

}  // namespace fuzz

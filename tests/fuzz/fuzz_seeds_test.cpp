#include <gtest/gtest.h>

#include "fuzz/fuzz_target.h"

TEST(FuzzSeeds, EverySeedHoldsTheInvariants) {
  const auto seeds = fuzz::SeedInputs();
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) fuzz::RunOneInput(seed.data(), seed.size());
}

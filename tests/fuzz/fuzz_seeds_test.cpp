#include <gtest/gtest.h>

#include "fuzz/fuzz_image.h"
#include "fuzz/fuzz_target.h"

TEST(FuzzSeeds, EverySeedHoldsTheInvariants) {
  const auto seeds = fuzz::SeedInputs();
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) fuzz::RunOneInput(seed.data(), seed.size());
}

// A seed image the image mode refuses would explore nothing of it.
TEST(FuzzSeeds, EveryImageSeedIsTakenAsTheImageModeTakesIt) {
  int n = 0;
  for (const auto& seed : fuzz::ImageSeeds()) {
    SCOPED_TRACE(n++);
    EXPECT_TRUE(fuzz::TakesImage(seed));
  }
}

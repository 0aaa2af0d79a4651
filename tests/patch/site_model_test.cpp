#include <gtest/gtest.h>

#include "patch/site_model.h"
#include "support/engine_fixture.h"

namespace {

using namespace patch;
using enum patch::SiteKind;
using driverfile::DriverImage;
using driverfile::SavedStamp;

using fixture::kV3;

TEST(SiteModel, GuardKindsAreSkippedWithoutAGuard) {
  const auto image = fixture::Background(8576, 3);
  engine::Load(image, 0);
  WriteSiteByte(GuardByte, 0, 0x11);
  WriteSiteByte(GuardJump, 4, 0x11);
  EXPECT_EQ(engine::Memory(image.size()), image);
  EXPECT_TRUE(SiteByteMatches(GuardByte, 0, 0x11));
  EXPECT_TRUE(SiteByteMatches(GuardJump, 4, 0x11));
}

TEST(SiteModel, GuardJumpStoresTheComputedDisplacement) {
  engine::Load(fixture::Unpatched(kV3), 3);
  WriteSiteByte(GuardJump, 4, 0x00);
  EXPECT_EQ(DriverImage[3572], 71);
  EXPECT_TRUE(SiteByteMatches(GuardJump, 4, 0x00));
  DriverImage[3572] = 70;
  EXPECT_FALSE(SiteByteMatches(GuardJump, 4, 70));
}

TEST(SiteModel, DivideOnlySkipsTheRateLimitButNotTheRateCode) {
  const auto image = fixture::Unpatched(kV3);
  engine::Load(image, 3);
  DivideOnly = true;
  WriteSiteByte(RateLimit, 0, 0x00);
  WriteSiteByte(RateLimit, 1, 0x96);
  EXPECT_EQ(engine::Memory(image.size()), image);
  EXPECT_TRUE(SiteByteMatches(RateLimit, 0, 0x12));
  EXPECT_FALSE(SiteByteMatches(RateCode, 9, 0x12));
  WriteSiteByte(RateCode, 9, 0x12);
  EXPECT_EQ(DriverImage[3654], 0x12);
}

TEST(SiteModel, MainModeOSkipsNewLayoutBytesAndShiftsTheSignature) {
  auto image = fixture::Unpatched(kV3);
  image[4372 + 57] = '[';
  image[4372 + 65] = ']';
  for (char mode : {'O', 'R', 'B'}) {
    engine::Load(image, 3, mode);
    EXPECT_EQ(SiteByteMatches(NewLayoutByte, 0, 0x77), mode == 'O');
    EXPECT_EQ(SiteByteMatches(SignatureByte, 65, '['), mode == 'O');
    EXPECT_EQ(SiteByteMatches(SignatureByte, 65, ']'), mode != 'O');
  }
}

TEST(SiteModel, StampReadTakesAllFourBytesUnlessTheyAreTheFiller) {
  struct {
    std::vector<uint8_t> stored;
    std::vector<uint8_t> expected;
    bool noStamp;
  } cases[] = {
      {{'P', 'A', 'T', 'C'}, {1, 2, 3, 4}, true},
      {{0x50, 0x61, 0x5A, 0x10}, {0x50, 0x61, 0x5A, 0x10}, false},
      {{0x1A, 0x6D, 0x83, 0xC0}, {0x1A, 0x6D, 0x83, 0xC0}, false},
  };
  for (const auto& c : cases) {
    engine::Load(fixture::Unpatched(kV3), 3, 'R');
    for (int i = 0; i < 4; ++i) {
      DriverImage[4372 + 72 + i] = c.stored[i];
      SavedStamp[i] = static_cast<uint8_t>(i + 1);
    }
    EXPECT_TRUE(SiteByteMatches(StampRead, 72, 0x50));
    EXPECT_EQ(std::vector<uint8_t>(SavedStamp, SavedStamp + 4), c.expected);
    EXPECT_EQ(driverfile::NoStampStored, c.noStamp);
  }
}

TEST(SiteModel, NothingOutsideTheImageIsComparedOrWritten) {
  const auto image = fixture::Background(100, 5);
  engine::Load(image, 0);
  engine::SetSearchedSites(95, 60, 0);
  const auto before = engine::Memory();
  WriteSiteByte(RateCode, 9, 0x01);      // 104
  WriteSiteByte(AreaByte, 40, 0x01);     // 100
  WriteSiteByte(AreaByte, 65535, 0x01);  // wraps to 59, inside
  auto expected = before;
  expected[59] = 0x01;
  EXPECT_EQ(engine::Memory(), expected);
  driverfile::DriverImage[100] = 0x01;
  EXPECT_FALSE(SiteByteMatches(AreaByte, 40, 0x01));
  EXPECT_FALSE(SiteByteMatches(StampRead, 37, 0));  // 97 to 100
  EXPECT_TRUE(SiteByteMatches(StampRead, 36, 0));   // 96 to 99
}

TEST(SiteModel, AGuardThatCannotReachTheRateCompareIsRefused) {
  struct {
    uint16_t rate;
    uint16_t guard;
    bool usable;
  } cases[] = {
      {3645, 3568, true},   // 71
      {139, 6, true},       // 127
      {140, 6, false},      // 128
      {1000, 1122, true},   // -128
      {1000, 1123, false},  // -129
      {65532, 2, false},    // a rate site below 0
      {1, 50, true},        // back to a rate compare at position 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guard);
    engine::Load(fixture::Background(5000, 9), 0);
    engine::SetSearchedSites(c.rate, 4500, c.guard);
    const auto before = engine::Memory();
    WriteSiteByte(GuardByte, 0, 0xAB);
    WriteSiteByte(GuardJump, 4, 0);
    EXPECT_EQ(engine::Memory() != before, c.usable);
    EXPECT_EQ(SiteByteMatches(GuardByte, 0, 0xAB), c.usable);
    if (c.usable) {
      EXPECT_EQ(static_cast<int8_t>(DriverImage[c.guard + 4]), c.rate - c.guard - 6);
    }
  }
}

}  // namespace

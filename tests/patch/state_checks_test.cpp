#include <gtest/gtest.h>

#include "patch/state_checks.h"
#include "support/engine_fixture.h"
#include "support/transcripts.h"

namespace {

namespace t = transcript;

using fixture::kV3;

struct CheckCase {
  const char* what;
  fixture::Image image;
  uint8_t variant;
  char mode;
  std::string lines;
  int exitCode;  // -1: the check returned to the pipeline
};

void RunCheck() {
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  if (base::IsForwardMode()) {
    patch::OriginalCheck(true);
  } else {
    patch::PatchUpCheck(true);
  }
}

// The verdict each mode's check gives on an unpatched, a patched, a
// fax-patched, a neither and an older-layout image; no check changes a byte.
TEST(StateChecks, EachModeGivesItsVerdictOnEveryImageStateAndChangesNoByte) {
  const auto& v0 = fixture::kKnownLayouts[0];
  const CheckCase cases[] = {
      {"forward, unpatched", fixture::Unpatched(kV3), 3, 'P', t::OriginalVerdict(), -1},
      {"forward, patched", fixture::Patched(kV3), 3, 'N', t::ForwardOnPatched(), 0},
      {"forward, fax-patched", fixture::Patched(v0, {.fax = true}), 0, 'P', t::ForwardOnPatched(),
       0},
      {"forward, neither", fixture::Neither(kV3), 3, 'P', t::ForwardOnNeither(), 0},
      {"reverse, patched", fixture::Patched(kV3), 3, 'R', t::PatchedVerdict(), -1},
      {"reverse, fax-patched", fixture::Patched(kV3, {.fax = true}), 3, 'B', t::PatchedVerdict(),
       -1},
      {"reverse, unpatched", fixture::Unpatched(kV3), 3, 'B', t::ReverseOnOriginal(), 0},
      {"reverse, neither", fixture::Neither(kV3), 3, 'R', t::ReverseOnNeither(), 0},
      {"O, older layout", fixture::Patched(kV3, {.oldLayout = true}), 3, 'O', t::PatchedVerdict(),
       -1},
      {"O, current layout", fixture::Patched(kV3), 3, 'O', t::ReverseOnNeither(), 0},
      {"R, older layout", fixture::Patched(kV3, {.oldLayout = true}), 3, 'R', t::ReverseOnNeither(),
       0},
      {"O, unpatched", fixture::Unpatched(v0), 0, 'O', t::ReverseOnOriginal(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Load(c.image, c.variant, c.mode);
    EXPECT_EQ(testdouble::CatchExit(RunCheck), c.exitCode);
    EXPECT_EQ(testdouble::TheWorld().console, c.lines);
    EXPECT_EQ(engine::Memory(c.image.size()), c.image) << "checks never change the image";
  }
}

TEST(StateChecks, TheUnusedBytesOfThePatchedAreaAreNeverCompared) {
  auto image = fixture::Patched(kV3);
  for (int offset : {40, 56, 57, 58, 59, 60, 61}) image[4372 + offset] = 0x11;
  engine::Load(image, 3, 'R');
  EXPECT_EQ(testdouble::CatchExit(RunCheck), -1);
}

TEST(StateChecks, EveryComparedByteMatters) {
  // One wrong byte at any compared position turns a passing image into
  // "neither" for both checks.
  const struct {
    fixture::Image image;
    char mode;
    std::vector<int> offsets;
  } cases[] = {
      {fixture::Unpatched(kV3), 'P', {3568, 3572, 3645, 3646, 3654, 3657, 4372, 4447}},
      {fixture::Patched(kV3),
       'R',
       {3568, 3572, 3645, 3646, 3654, 3655, 3656, 3657, 4372, 4408, 4409, 4411, 4427, 4434, 4437,
        4443}},
  };
  for (const auto& c : cases) {
    for (int offset : c.offsets) {
      SCOPED_TRACE(offset);
      auto image = c.image;
      image[offset] ^= 0x01;
      engine::Load(image, 3, c.mode);
      EXPECT_EQ(testdouble::CatchExit(RunCheck), 0);
      EXPECT_EQ(testdouble::TheWorld().console,
                c.mode == 'P' ? t::ForwardOnNeither() : t::ReverseOnNeither());
    }
  }
}

TEST(StateChecks, TheForwardCheckKeepsTheStampOfTheFile) {
  engine::Load(fixture::Unpatched(kV3), 3, 'P');
  for (int i = 0; i < 4; ++i) driverfile::SavedStamp[i] = static_cast<uint8_t>(0x10 + i);
  EXPECT_EQ(testdouble::CatchExit(RunCheck), -1);
  EXPECT_EQ(std::vector<uint8_t>(driverfile::SavedStamp, driverfile::SavedStamp + 4),
            (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
}

}  // namespace

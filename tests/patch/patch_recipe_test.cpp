#include <gtest/gtest.h>

#include "patch/patch_recipe.h"
#include "support/engine_fixture.h"

namespace {

using driverfile::DriverImage;

// Patches `image` as the pipeline does once the sites of `layout` are known:
// by its size for a known variant, or as a search found them.
void Patch(const fixture::Image& image, const fixture::Layout& layout, uint8_t variant,
           const fixture::PatchOptions& options) {
  engine::Load(image, variant);
  if (variant == driverfile::SearchedVariant) {
    engine::SetSearchedSites(layout.rateSite, layout.patchArea, layout.guardSite);
  }
  base::FaxOption = options.fax ? 'F' : '*';
  patch::DivideOnly = options.divideForm;
  for (int i = 0; i < 4; ++i) driverfile::SavedStamp[i] = options.stamp[i];
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::ApplyPatchBytes();
}

std::vector<uint8_t> Bytes(size_t at, size_t count) {
  return std::vector<uint8_t>(DriverImage + at, DriverImage + at + count);
}

// The guard jump and the call into the patch area, written out for each
// layout: what the patched images of the fixture hold there.
TEST(PatchRecipe, EveryLayoutPatchesToTheFixturesImageAndBack) {
  const struct {
    const char* what;
    fixture::Layout layout;
    uint8_t variant;
    std::vector<uint8_t> guard;  // at the guard site; empty: no guard
    std::vector<uint8_t> call;   // 9 bytes past the rate site
  } cases[] = {
      {"variant 0", fixture::kKnownLayouts[0], 0, {}, {0xE8, 0x30, 0x07, 0x90}},
      {"variant 1", fixture::kKnownLayouts[1], 1, {}, {0xE8, 0x30, 0x07, 0x90}},
      {"variant 2", fixture::kKnownLayouts[2], 2, {}, {0xE8, 0xBE, 0x02, 0x90}},
      {"variant 3", fixture::kV3, 3, {0xBA, 0x10, 0x00, 0xEB, 0x47}, {0xE8, 0xCB, 0x02, 0x90}},
      {"relocated, searched",
       fixture::kRelocatedLayout,
       driverfile::SearchedVariant,
       {0xBA, 0x10, 0x00, 0xEB, 0x4B},
       {0xE8, 0xC3, 0x07, 0x90}},
      {"patch area below the rate site, searched",
       {400, 200, 100, 0},
       driverfile::SearchedVariant,
       {},
       {0xE8, 0x90, 0xFF, 0x90}},
  };
  for (const auto& c : cases) {
    for (bool fax : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << ", fax " << fax);
      const fixture::PatchOptions options{.fax = fax};
      const auto unpatched = fixture::Unpatched(c.layout);
      Patch(unpatched, c.layout, c.variant, options);
      EXPECT_EQ(engine::Memory(c.layout.size), fixture::Patched(c.layout, options));
      EXPECT_EQ(DriverImage[c.layout.size], 0xCC) << "nothing past the image";
      EXPECT_EQ(Bytes(c.layout.rateSite + 9, 4), c.call);
      if (!c.guard.empty()) {
        EXPECT_EQ(Bytes(c.layout.guardSite, 5), c.guard);
      }
      patch::RestoreOriginalBytes();
      EXPECT_EQ(engine::Memory(c.layout.size), unpatched);
    }
  }
}

TEST(PatchRecipe, FaxChangesOnlyTheJumpAtOffsetForty) {
  const auto& layout = fixture::kKnownLayouts[2];
  const auto unpatched = fixture::Unpatched(layout);
  Patch(unpatched, layout, 2, {.stamp = {0x50, 0x41, 0x54, 0x43}});
  const auto plain = engine::Memory();
  Patch(unpatched, layout, 2, {.fax = true, .stamp = {0x50, 0x41, 0x54, 0x43}});
  const auto fax = engine::Memory();
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i == 4351 + 40) {
      EXPECT_EQ(plain[i], 0xF8);
      EXPECT_EQ(fax[i], 0x09);
    } else {
      ASSERT_EQ(plain[i], fax[i]) << i;
    }
  }
}

TEST(PatchRecipe, RestoringTheOlderLayoutRemovesItsSignatureToo) {
  const auto& layout = fixture::kKnownLayouts[1];
  engine::Load(fixture::Patched(layout, {.oldLayout = true}), 1, 'O');
  patch::RestoreOriginalBytes();
  EXPECT_EQ(engine::Memory(layout.size), fixture::Unpatched(layout));
}

TEST(PatchRecipe, DivideFormKeepsTheRateLimit) {
  const fixture::PatchOptions options{.divideForm = true};
  Patch(fixture::Unpatched(fixture::kV3), fixture::kV3, 3, options);
  EXPECT_EQ(engine::Memory(fixture::kV3.size), fixture::Patched(fixture::kV3, options));
}

}  // namespace

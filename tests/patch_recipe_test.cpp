/*
 * Patches driver images held in memory and compares them with images the fixture builds or with
 * bytes written out here. The engine keeps its state in globals, so the order counts: the image is
 * loaded first, then the options and the saved stamp are set, then the call displacement is
 * computed, and last the patch is applied. Restoring works on whatever image is in memory at that
 * point.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "patch/patch_recipe.h"

namespace {

using driverfile::DriverImage;

void Patch(const fixture::Image& image, uint8_t variant, bool fax, const uint8_t stamp[4]) {
  engine::Load(image, variant);
  app::FaxOption = fax ? 'F' : '*';
  for (int i = 0; i < 4; ++i) driverfile::SavedStamp[i] = stamp[i];
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::ApplyPatchBytes();
}

TEST(PatchRecipe, EveryVariantPatchesToTheDocumentedImageAndBack) {
  for (uint8_t v = 0; v < 4; ++v) {
    for (bool fax : {false, true}) {
      SCOPED_TRACE(testing::Message() << "variant " << int(v) << " fax " << fax);
      const auto& layout = fixture::kKnownLayouts[v];
      // The same options build the expected image and supply the stamp given to Patch(), so the
      // two sides can't drift apart.
      const fixture::PatchOptions options{.fax = fax};
      const auto unpatched = fixture::Unpatched(layout);
      Patch(unpatched, v, fax, options.stamp);
      EXPECT_EQ(engine::Memory(layout.size), fixture::Patched(layout, options));
      EXPECT_EQ(DriverImage[layout.size], 0xCC) << "nothing past the image";
      patch::RestoreOriginalBytes();
      EXPECT_EQ(engine::Memory(layout.size), unpatched);
    }
  }
}

TEST(PatchRecipe, DocumentedBytesOfVariantsThreeAndZero) {
  const uint8_t stamp[4] = {1, 2, 3, 4};
  Patch(fixture::Unpatched(fixture::kKnownLayouts[3]), 3, false, stamp);
  EXPECT_EQ(std::vector<uint8_t>(DriverImage + 3568, DriverImage + 3573),
            (std::vector<uint8_t>{0xBA, 0x10, 0x00, 0xEB, 0x47}));
  // E8 is a near call whose displacement counts from the next instruction: 3654 + 3 + 0x02CB =
  // 4372, the start of the patch area whose stamp is checked below. The NOP fills the fourth byte.
  EXPECT_EQ(std::vector<uint8_t>(DriverImage + 3654, DriverImage + 3658),
            (std::vector<uint8_t>{0xE8, 0xCB, 0x02, 0x90}));
  EXPECT_EQ(std::vector<uint8_t>(DriverImage + 4372 + 72, DriverImage + 4372 + 76),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  const auto v0 = fixture::Unpatched(fixture::kKnownLayouts[0]);
  Patch(v0, 0, false, stamp);
  EXPECT_EQ(std::vector<uint8_t>(DriverImage + 3988, DriverImage + 3992),
            (std::vector<uint8_t>{0xE8, 0x30, 0x07, 0x90}));
  // Variant 0 must leave its first five bytes as they were loaded.
  EXPECT_EQ(std::vector<uint8_t>(DriverImage, DriverImage + 5),
            std::vector<uint8_t>(v0.begin(), v0.begin() + 5));
}

TEST(PatchRecipe, FaxChangesOnlyTheJumpAtOffsetForty) {
  const uint8_t stamp[4] = {0x50, 0x41, 0x54, 0x43};
  const auto unpatched = fixture::Unpatched(fixture::kKnownLayouts[2]);
  Patch(unpatched, 2, false, stamp);
  const auto plain = engine::Memory();
  Patch(unpatched, 2, true, stamp);
  const auto fax = engine::Memory();
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i == 4351 + 40) {
      EXPECT_EQ(plain[i], 0xF8);
      EXPECT_EQ(fax[i], 0x09);
    } else {
      // ASSERT stops at the first stray difference instead of reporting thousands.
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
  const auto& layout = fixture::kKnownLayouts[3];
  const fixture::PatchOptions options{.divideForm = true};
  engine::Load(fixture::Unpatched(layout), 3);
  // Patch() doesn't set this switch, so the steps are spelled out here.
  patch::DivideOnly = true;
  for (int i = 0; i < 4; ++i) driverfile::SavedStamp[i] = options.stamp[i];
  patch::CallDisplacement = patch::ComputeCallDisplacement();
  patch::ApplyPatchBytes();
  EXPECT_EQ(engine::Memory(layout.size), fixture::Patched(layout, options));
}

}  // namespace

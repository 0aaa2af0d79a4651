/*
 * Builds driver images in memory, layer upon layer. Background fills a vector with seeded bytes,
 * Unpatched puts the code sites and the filler over it, and Patched, Neither and Compressed each
 * start from Unpatched and overwrite a few places. Nothing here extends the vector after
 * Background has sized it, so a layout must keep its sites, and the 76 bytes from the patch area
 * on, inside the image.
 */
#include "support/fixture_builder.h"

namespace fixture {
namespace {

// Bytes that begin a site pattern, the signature or the compressed magic.
bool Reserved(uint8_t byte) {
  switch (byte) {
    case 0x3D:
    case 0x50:
    case 0xB1:
    case 0x5B:
    case 0xBA:
    case 0xE8:
    case 0x53:
      return true;
    default:
      return false;
  }
}

void PutFiller(Image* image, const Layout& layout) {
  // "PATCH !!" from 8 bytes before the patch area to its 76th byte.
  for (int i = 0; i < 84; ++i) (*image)[layout.patchArea - 8 + i] = "PATCH !!"[i % 8];
}

// The routine the patch adds at the patch area, byte by byte.
constexpr uint8_t kRoutine[56] = {
    0x52, 0x31, 0xD2, 0xB9, 0x4B, 0x00, 0xF7, 0xF1, 0x83, 0xFA, 0x00, 0x75, 0x14, 0x80,
    0xFC, 0x00, 0x74, 0x13, 0x5A, 0xD1, 0xEA, 0xFE, 0xCC, 0x80, 0xFC, 0x00, 0x75, 0xF7,
    0xB0, 0x80, 0x52, 0x31, 0xD2, 0x88, 0xD4, 0x5A, 0xC3, 0x3C, 0x20, 0x74, 0xF8, 0x3C,
    0xC0, 0x75, 0xF4, 0xB8, 0x00, 0x96, 0xEB, 0xCF, 0xB8, 0x00, 0x4B, 0xEB, 0xCA, 0x20};

}  // namespace

void Put(Image* image, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) (*image)[at++] = byte;
}

void PutText(Image* image, size_t at, const char* text) {
  for (; *text != 0; ++text) (*image)[at++] = static_cast<uint8_t>(*text);
}

Image Background(uint16_t size, uint32_t seed) {
  Image image(size);
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto& byte : image) {
    // Draws again until the byte begins no pattern; the sequence depends on the seed alone, so
    // equal seeds give equal images.
    do {
      state = state * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(state >> 16);
    } while (Reserved(byte));
  }
  return image;
}

Image Unpatched(const Layout& layout, uint32_t seed) {
  Image image = Background(layout.size, seed);
  if (layout.guardSite != 0) Put(&image, layout.guardSite, {0x3D, 0x00, 0x4B, 0x77, 0x66});
  Put(&image, layout.rateSite - 1, {0x3D, 0x80, 0x25});
  Put(&image, layout.rateSite + 9, {0xB1, 0x4B, 0xF6, 0xF1});
  PutFiller(&image, layout);
  return image;
}

Image Patched(const Layout& layout, const PatchOptions& options, uint32_t seed) {
  Image image = Unpatched(layout, seed);
  const uint16_t area = layout.patchArea;
  if (layout.guardSite != 0) {
    // The short jump ends at guardSite + 5 and lands on the compare at rateSite - 1. Variant 3:
    // 3645 - 3568 - 6 = 71, and 3573 + 71 = 3644.
    const int jump = layout.rateSite - layout.guardSite - 6;
    Put(&image, layout.guardSite, {0xBA, 0x10, 0x00, 0xEB, static_cast<uint8_t>(jump)});
  }
  if (!options.divideForm) Put(&image, layout.rateSite, {0x00, 0x96});
  // A near call counts from the byte after it, rateSite + 12: 4372 - 3645 - 12 = 715 for variant
  // 3, low byte first. The call's three bytes and a NOP fill the divide's four.
  const uint16_t call = static_cast<uint16_t>(area - layout.rateSite - 12);
  Put(&image, layout.rateSite + 9,
      {0xE8, static_cast<uint8_t>(call), static_cast<uint8_t>(call >> 8), 0x90});
  const int routineLength = options.oldLayout ? 37 : 56;
  for (int i = 0; i < routineLength; ++i) image[area + i] = kRoutine[i];
  // The distance of the short jump at area + 39: F8 leads back to area + 33, 09 on to area + 50.
  if (options.fax) image[area + 40] = 0x09;
  PutText(&image, area + (options.oldLayout ? 54 : 62), "by [VARN] ");
  if (!options.noStamp) {
    Put(&image, area + 72,
        {options.stamp[0], options.stamp[1], options.stamp[2], options.stamp[3]});
  }
  return image;
}

Image Neither(const Layout& layout, uint32_t seed) {
  Image image = Unpatched(layout, seed);
  // The filler's last byte, index 83, the C of PATCH.
  image[layout.patchArea + 75] = 'X';
  return image;
}

Image Compressed(const Layout& layout, uint32_t seed) {
  Image image = Unpatched(layout, seed);
  PutText(&image, 0, "SZDD");
  return image;
}

}  // namespace fixture

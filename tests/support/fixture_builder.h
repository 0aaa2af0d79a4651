// Synthetic COMM.DRV images. The background bytes come from a seed and hold
// none of the bytes any site pattern starts with, so every pattern in an
// image is one the builder put there on purpose.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <vector>

namespace fixture {

using Image = std::vector<uint8_t>;

struct Layout {
  uint16_t size;
  uint16_t rateSite;
  uint16_t patchArea;
  uint16_t guardSite;  // 0: no guard
};

inline constexpr Layout kKnownLayouts[4] = {
    {8576, 3979, 5831, 0},
    {8736, 4000, 5852, 0},
    {10784, 3637, 4351, 0},
    {10480, 3645, 4372, 3568},
};
// The one variant with a guard, the layout most tests use.
inline constexpr const Layout& kV3 = kKnownLayouts[3];

// Variant 3's structures moved into an image of another size.
inline constexpr Layout kRelocatedLayout = {12345, 4001, 6000, 3920};

struct PatchOptions {
  bool fax = false;
  bool oldLayout = false;   // signature 8 bytes lower, as versions up to 1.08 left it
  bool divideForm = false;  // the rate limit left as it was, so only the call marks the site
  bool noStamp = false;     // "PATC" left where the stamp goes
  uint8_t stamp[4] = {0x1A, 0x6D, 0x83, 0xC0};  // 13 March 1993, 16:30:00
};

Image Background(uint16_t size, uint32_t seed);
// A driver as the vendor ships it: guard, rate compare, divide and filler.
Image Unpatched(const Layout& layout, uint32_t seed = 1);
// The same driver after this program's patch, written out byte by byte.
Image Patched(const Layout& layout, const PatchOptions& options = {}, uint32_t seed = 1);
// Neither state: an unpatched driver whose filler has one wrong byte.
Image Neither(const Layout& layout, uint32_t seed = 1);
// A file compressed for EXPAND.EXE: "SZDD", then a whole unpatched driver.
Image Compressed(const Layout& layout, uint32_t seed = 1);

// A file's date and time as DOS packs them: the date in the high word.
constexpr uint32_t DosStamp(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<uint32_t>(((year - 1980) << 9 | month << 5 | day) << 16 |
                               (hour << 11 | minute << 5 | second / 2));
}

// The stamp of the driver the patched images were made from, the one
// PatchOptions stores by default.
inline constexpr uint32_t kFound = DosStamp(1993, 3, 13, 16, 30, 0);
// The stamps of an output patched from a driver stamped kFound: its date at
// the version's time, 01:11:00, or 01:11:02 with /F.
inline constexpr uint32_t kVersionTime = DosStamp(1993, 3, 13, 1, 11, 0);
inline constexpr uint32_t kFaxVersionTime = DosStamp(1993, 3, 13, 1, 11, 2);

// Bytes, or a text without its terminator, written into an image from `at` on.
void Put(Image* image, size_t at, std::initializer_list<uint8_t> bytes);
void PutText(Image* image, size_t at, const char* text);

}  // namespace fixture

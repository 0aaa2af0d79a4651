/*
 * Checks where the forward and reverse site searches place their results in a driver image, and
 * what they print and return when a pattern is absent. Each row of the two case tables gives a way
 * to build an image, a mode letter and the expected outcome. The one test body hands these to a
 * helper that loads the image, runs the search and gathers the results from the engine's globals.
 * The rows pin exact offsets, and many of them sit on the last position a search tries or one past
 * it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.h"
#include "patch/site_search.h"
#include "transcripts.h"

namespace {

using fixture::Image;
using fixture::kV3;
using fixture::Put;
using fixture::PutText;
using transcript::kTry;
using transcript::kTryRe;

// Rows expect exit code -1 where the search goes through and prints only its opening text. A site
// of 0 stands for not found. The flag is true in the rows where the rate site comes from the
// divide or, in reverse, from the call, not from a compare.
struct Found {
  int exitCode;
  uint16_t rate;
  uint16_t area;
  uint16_t guard;
  bool divideOnly;
  std::string console;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "exit " << f.exitCode << " rate " << f.rate << " area " << f.area << " guard "
             << f.guard << " divide " << f.divideOnly << " [" << f.console << "]";
}

// Modes P and N run the forward search; the other letters used here (R, B and O) run the reverse
// one. The sites are read from entry 255 of each table after the search has ended, so a failed
// search still shows the sites it had found by then.
Found Search(const Image& image, char mode) {
  engine::Load(image, driverfile::SearchedVariant, mode);
  const bool forward = mode == 'P' || mode == 'N';
  const int exitCode =
      testdouble::CatchExit(forward ? patch::ForwardSiteSearch : patch::ReverseSiteSearch);
  return Found{exitCode, patch::RateSiteTable[255], patch::PatchAreaTable[255],
               patch::GuardSiteTable[255], patch::DivideOnly, testdouble::TheWorld().console};
}

// These texts are compared whole with the captured console, so spelling, spacing and line ends are
// part of the expectation. Two of them already include the opening text; the missing-area text
// does not, so rows add kTry or kTryRe before it.
const std::string kCanNot = kTry + "Can Not Patch Type COMM.DRV\r\n";
const std::string kNoArea = "No Patch eria COMM.DRV\r\n";
const std::string kCanNotRe = kTryRe + "Can Not RePatch Type COMM.DRV\r\n";

// The image is built by a function, so it is made when its case runs and not when the tables are
// set up.
struct SearchCase {
  const char* what;
  std::function<Image()> make;
  char mode;
  Found expected;
};

// The reported rate site is one past the start of the compare, so this overwrites the compare's
// second byte. The pattern 3D 80 25 no longer matches and the search has to fall back on the
// divide.
Image WithoutRateCompare(Image image, int at) {
  image[at] = 0x11;
  return image;
}

const fixture::Layout& kV0 = fixture::kKnownLayouts[0];

const SearchCase kForwardCases[] = {
    {"variant 3 positions", [] { return fixture::Unpatched(kV3); }, 'P',
     {-1, 3645, 4372, 3568, false, kTry}},
    {"variant 0 positions", [] { return fixture::Unpatched(kV0); }, 'N',
     {-1, 3979, 5831, 0, false, kTry}},
    {"divide form", [] { return WithoutRateCompare(fixture::Unpatched(kV0), 3979); }, 'P',
     {-1, 3979, 5831, 0, true, kTry}},
    {"first matches win",
     [] {
       // The lowest offset wins for both patterns: the guard planted at 3000 replaces the one at
       // 3568, while the rate compare planted at 5000 loses to the one that gives 3645.
       Image image = fixture::Unpatched(kV3);
       Put(&image, 3000, {0x3D, 0x00, 0x4B});
       Put(&image, 5000, {0x3D, 0x80, 0x25});
       return image;
     },
     'P', {-1, 3645, 4372, 3000, false, kTry}},
    {"guard at 0 means none",
     [] {
       // The match at 0 ends the guard search, so the real guard at 3568 is not reported, and the
       // result looks the same as no guard at all.
       Image image = fixture::Unpatched(kV3);
       Put(&image, 0, {0x3D, 0x00, 0x4B});
       return image;
     },
     'P', {-1, 3645, 4372, 0, false, kTry}},
    {"guard after the rate site",
     [] {
       // The compare at 99 gives rate site 100, and the area is 8 past the "PA" at 700, hence 708.
       // The guard may lie on either side of the rate site.
       Image image = fixture::Background(1000, 2);
       Put(&image, 99, {0x3D, 0x80, 0x25});
       Put(&image, 500, {0x3D, 0x00, 0x4B});
       PutText(&image, 700, "PA");
       return image;
     },
     'P', {-1, 100, 708, 500, false, kTry}},
    {"rate compare at the last position",
     [] {
       // The last start tried for the rate compare is the size less 49: 1000 - 49 = 951.
       Image image = fixture::Background(1000, 2);
       Put(&image, 951, {0x3D, 0x80, 0x25});
       return image;
     },
     'P', {1, 952, 0, 0, false, kTry + kNoArea}},
    {"rate compare one past the last position",
     [] {
       Image image = fixture::Background(1000, 2);
       Put(&image, 952, {0x3D, 0x80, 0x25});
       return image;
     },
     'P', {1, 0, 0, 0, false, kCanNot}},
    {"divide at the last position",
     [] {
       // The divide is tried one position further than the compare, up to the size less 48, here
       // 952. The rate site is 9 before it, 943. The "PA" at 100 lies before the divide and is not
       // taken.
       Image image = fixture::Background(1000, 2);
       Put(&image, 952, {0xB1, 0x4B, 0xF6, 0xF1});
       PutText(&image, 100, "PA");
       return image;
     },
     'P', {1, 943, 0, 0, true, kTry + kNoArea}},
    {"divide one past the last position",
     [] {
       Image image = fixture::Background(1000, 2);
       Put(&image, 953, {0xB1, 0x4B, 0xF6, 0xF1});
       return image;
     },
     'P', {1, 0, 0, 0, false, kCanNot}},
    {"divide at 5 wraps the rate site",
     [] {
       // Sites are 16-bit, so 5 - 9 wraps to 65532. The "PA" at 152 is still found, on the last
       // position for 200 bytes, so the area search does not start from the wrapped site.
       Image image = fixture::Background(200, 2);
       Put(&image, 5, {0xB1, 0x4B, 0xF6, 0xF1});
       PutText(&image, 152, "PA");
       return image;
     },
     'P', {-1, 65532, 160, 0, true, kTry}},
    {"'PA' one past the last position",
     [] {
       Image image = fixture::Background(1000, 2);
       Put(&image, 99, {0x3D, 0x80, 0x25});
       PutText(&image, 953, "PA");
       return image;
     },
     'P', {1, 100, 0, 0, false, kTry + kNoArea}},
    {"filler only before the rate compare",
     [] {
       // The text at 50 holds "PA" twice, but the area search looks only behind the rate compare
       // at 99.
       Image image = fixture::Background(1000, 2);
       PutText(&image, 50, "PATCH !!PATCH !!");
       Put(&image, 99, {0x3D, 0x80, 0x25});
       return image;
     },
     'P', {1, 100, 0, 0, false, kTry + kNoArea}},
    {"compressed", [] { return fixture::Compressed(kV3); }, 'P',
     {0, 0, 0, 0, false,
      kTry + "This COMM.DRV is Compression Type !!\r\nPrease Using EXPAND.EXE\r\n"
             "ex. > EXPAND c:\\comm.drv a:\\windows\\system\\comm.drv\r\n"}},
    {"SZDD elsewhere",
     [] {
       // The compression mark counts only at offset 0 and only in capitals, as this row and the
       // next show.
       Image image = fixture::Unpatched(kV3);
       PutText(&image, 1, "SZDD");
       return image;
     },
     'P', {-1, 3645, 4372, 3568, false, kTry}},
    {"szdd in lower case",
     [] {
       Image image = fixture::Unpatched(kV3);
       PutText(&image, 0, "szdd");
       return image;
     },
     'P', {-1, 3645, 4372, 3568, false, kTry}},
    {"SZ of 3 bytes", [] { return Image{'S', 'Z', 'D'}; }, 'P', {1, 0, 0, 0, false, kCanNot}},
    {"already patched", [] { return fixture::Patched(kV3); }, 'P', {1, 0, 0, 0, false, kCanNot}},
    {"size 0", [] { return Image{}; }, 'P', {1, 0, 0, 0, false, kCanNot}},
    {"size 47 with a divide at 0",
     [] {
       Image image = fixture::Background(47, 2);
       Put(&image, 0, {0xB1, 0x4B, 0xF6, 0xF1});
       return image;
     },
     'P', {1, 0, 0, 0, false, kCanNot}},
    {"size 48 tries the divide at 0 only",
     [] {
       // 48 - 48 leaves offset 0 as the only start for the divide, and 0 - 9 wraps to 65527. One
       // byte less, as in the row before, leaves no start at all.
       Image image = fixture::Background(48, 2);
       Put(&image, 0, {0xB1, 0x4B, 0xF6, 0xF1});
       return image;
     },
     'P', {1, 65527, 0, 0, true, kTry + kNoArea}},
};

// The reverse search looks for the area first: without a signature it ends with the missing-area
// text, and when only the rate site is missing the area is already set. Mode O places the area 8
// bytes higher than R does on the same image, 5831 against 5823.
const SearchCase kReverseCases[] = {
    {"variant 3 positions", [] { return fixture::Patched(kV3); }, 'R',
     {-1, 3645, 4372, 3568, false, kTryRe}},
    {"call form", [] { return fixture::Patched(kV3, {.divideForm = true}); }, 'B',
     {-1, 3645, 4372, 3568, true, kTryRe}},
    {"older layout under O", [] { return fixture::Patched(kV0, {.oldLayout = true}); }, 'O',
     {-1, 3979, 5831, 0, false, kTryRe}},
    {"older layout under R", [] { return fixture::Patched(kV0, {.oldLayout = true}); }, 'R',
     {-1, 3979, 5823, 0, false, kTryRe}},
    {"older layout, call form, under R",
     [] { return fixture::Patched(kV0, {.oldLayout = true, .divideForm = true}); }, 'R',
     {1, 0, 5823, 0, false, kCanNotRe}},
    {"current layout under O", [] { return fixture::Patched(kV0); }, 'O',
     {-1, 3979, 5839, 0, false, kTryRe}},
    {"unpatched", [] { return fixture::Unpatched(kV3); }, 'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"signature at 0 is never found",
     [] {
       Image image = fixture::Background(300, 4);
       PutText(&image, 0, "[VARN] ");
       return image;
     },
     'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"two signatures",
     [] {
       // The added signature at 4500 lies behind the image's own, and the area stays at 4372: the
       // first one wins.
       Image image = fixture::Patched(kV3);
       PutText(&image, 4500, "[VARN] ");
       return image;
     },
     'R', {-1, 3645, 4372, 3568, false, kTryRe}},
    {"signature at the last position",
     [] {
       // The area is 65 before the signature, 252 - 65 = 187, and 252 is the last start tried in
       // 300 bytes (300 - 48).
       Image image = fixture::Background(300, 4);
       PutText(&image, 252, "[VARN] ");
       Put(&image, 99, {0x3D, 0x00, 0x96});
       return image;
     },
     'R', {-1, 100, 187, 0, false, kTryRe}},
    {"signature one past the last position",
     [] {
       Image image = fixture::Background(300, 4);
       PutText(&image, 253, "[VARN] ");
       return image;
     },
     'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"call recognised only with its own displacement",
     [] {
       // Displacement 02CBh is 715, which from a call at 3653 leads to 3653 + 3 + 715 = 4371, one
       // short of the area at 4372. The call is therefore not accepted, and no rate site is found.
       Image image = fixture::Patched(kV3, {.divideForm = true});
       Put(&image, 3653, {0xE8, 0xCB, 0x02, 0x90, 0x11});
       return image;
     },
     'R', {1, 0, 4372, 3568, false, kCanNotRe}},
    {"call at 10, signature at 20",
     [] {
       Image image = fixture::Background(300, 4);
       PutText(&image, 20, "[VARN] ");
       // The signature at 20 puts the area at 20 - 65, which wraps to 65491. The displacement
       // counts from the end of the 3-byte call, so it must wrap in the same way to match.
       const uint16_t d = static_cast<uint16_t>(65491 - 10 - 3);
       Put(&image, 10, {0xE8, static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), 0x90});
       return image;
     },
     'R', {-1, 1, 65491, 0, true, kTryRe}},
    {"size 48", [] { return fixture::Background(48, 4); }, 'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"size 3", [] { return Image{'[', 'V', 'A'}; }, 'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
};

// GoogleTest finds this overload by argument lookup and shows a failing case by its description
// instead of its raw bytes.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.what; }

class SiteSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(SiteSearch, FindsTheSitesItsPatternsMarkOrSaysWhyNot) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(Search(c.make(), c.mode), c.expected);
}

// GoogleTest wants parameter names unique within a suite and free of spaces and punctuation. "SZ
// of 3 bytes" becomes "SZof3bytes", so two descriptions in one table must differ in more than the
// characters dropped here.
std::string CaseName(const testing::TestParamInfo<SearchCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    if (isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Forward, SiteSearch, testing::ValuesIn(kForwardCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Reverse, SiteSearch, testing::ValuesIn(kReverseCases), CaseName);

}  // namespace

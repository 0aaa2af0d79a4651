#include <gtest/gtest.h>

#include <utility>

#include "patch/site_search.h"
#include "support/engine_fixture.h"
#include "support/transcripts.h"

namespace {

using fixture::Image;
using fixture::kV3;
using transcript::kTry;
using transcript::kTryRe;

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

Found Search(const Image& image, char mode) {
  engine::Load(image, driverfile::SearchedVariant, mode);
  const bool forward = mode == 'P' || mode == 'N';
  const int exitCode =
      testdouble::CatchExit(forward ? patch::ForwardSiteSearch : patch::ReverseSiteSearch);
  return Found{exitCode,
               patch::RateSiteTable[255],
               patch::PatchAreaTable[255],
               patch::GuardSiteTable[255],
               patch::DivideOnly,
               testdouble::TheWorld().console};
}

const std::string kCanNot = kTry + "Can Not Patch Type COMM.DRV\r\n";
const std::string kNoArea = "No Patch eria COMM.DRV\r\n";
const std::string kCanNotRe = kTryRe + "Can Not RePatch Type COMM.DRV\r\n";

// An image with bytes, or texts without their terminator, put at places.
class Edit {
 public:
  explicit Edit(Image image) : image_(std::move(image)) {}
  Edit& Put(size_t at, std::initializer_list<uint8_t> bytes) {
    fixture::Put(&image_, at, bytes);
    return *this;
  }
  Edit& Text(size_t at, const char* text) {
    fixture::PutText(&image_, at, text);
    return *this;
  }
  operator Image() const { return image_; }

 private:
  Image image_;
};

struct SearchCase {
  const char* what;
  Image image;
  char mode;
  Found expected;
};

const fixture::Layout& kV0 = fixture::kKnownLayouts[0];

const SearchCase kForwardCases[] = {
    {"variant 3 positions", fixture::Unpatched(kV3), 'P', {-1, 3645, 4372, 3568, false, kTry}},
    {"variant 0 positions", fixture::Unpatched(kV0), 'N', {-1, 3979, 5831, 0, false, kTry}},
    {"divide form",
     Edit(fixture::Unpatched(kV0)).Put(3979, {0x11}),
     'P',
     {-1, 3979, 5831, 0, true, kTry}},
    {"first matches win",
     Edit(fixture::Unpatched(kV3)).Put(3000, {0x3D, 0x00, 0x4B}).Put(5000, {0x3D, 0x80, 0x25}),
     'P',
     {-1, 3645, 4372, 3000, false, kTry}},
    {"guard at 0 means none",
     Edit(fixture::Unpatched(kV3)).Put(0, {0x3D, 0x00, 0x4B}),
     'P',
     {-1, 3645, 4372, 0, false, kTry}},
    {"guard after the rate site",
     Edit(fixture::Background(1000, 2))
         .Put(99, {0x3D, 0x80, 0x25})
         .Put(500, {0x3D, 0x00, 0x4B})
         .Text(700, "PA"),
     'P',
     {-1, 100, 708, 500, false, kTry}},
    {"rate compare at the last position",
     Edit(fixture::Background(1000, 2)).Put(951, {0x3D, 0x80, 0x25}),
     'P',
     {1, 952, 0, 0, false, kTry + kNoArea}},
    {"rate compare one past the last position",
     Edit(fixture::Background(1000, 2)).Put(952, {0x3D, 0x80, 0x25}),
     'P',
     {1, 0, 0, 0, false, kCanNot}},
    {"divide at the last position",
     Edit(fixture::Background(1000, 2)).Put(952, {0xB1, 0x4B, 0xF6, 0xF1}).Text(100, "PA"),
     'P',
     {1, 943, 0, 0, true, kTry + kNoArea}},
    {"divide one past the last position",
     Edit(fixture::Background(1000, 2)).Put(953, {0xB1, 0x4B, 0xF6, 0xF1}),
     'P',
     {1, 0, 0, 0, false, kCanNot}},
    {"divide at 5 wraps the rate site",
     Edit(fixture::Background(200, 2)).Put(5, {0xB1, 0x4B, 0xF6, 0xF1}).Text(152, "PA"),
     'P',
     {-1, 65532, 160, 0, true, kTry}},
    {"'PA' one past the last position",
     Edit(fixture::Background(1000, 2)).Put(99, {0x3D, 0x80, 0x25}).Text(953, "PA"),
     'P',
     {1, 100, 0, 0, false, kTry + kNoArea}},
    {"filler only before the rate compare",
     Edit(fixture::Background(1000, 2)).Text(50, "PATCH !!PATCH !!").Put(99, {0x3D, 0x80, 0x25}),
     'P',
     {1, 100, 0, 0, false, kTry + kNoArea}},
    {"compressed",
     fixture::Compressed(kV3),
     'P',
     {0, 0, 0, 0, false,
      kTry + "This COMM.DRV is Compression Type !!\r\nPrease Using EXPAND.EXE\r\n"
             "ex. > EXPAND c:\\comm.drv a:\\windows\\system\\comm.drv\r\n"}},
    {"SZDD elsewhere",
     Edit(fixture::Unpatched(kV3)).Text(1, "SZDD"),
     'P',
     {-1, 3645, 4372, 3568, false, kTry}},
    {"szdd in lower case",
     Edit(fixture::Unpatched(kV3)).Text(0, "szdd"),
     'P',
     {-1, 3645, 4372, 3568, false, kTry}},
    {"SZ of 3 bytes", Image{'S', 'Z', 'D'}, 'P', {1, 0, 0, 0, false, kCanNot}},
    {"already patched", fixture::Patched(kV3), 'P', {1, 0, 0, 0, false, kCanNot}},
    {"size 0", Image{}, 'P', {1, 0, 0, 0, false, kCanNot}},
    {"size 47 with a divide at 0",
     Edit(fixture::Background(47, 2)).Put(0, {0xB1, 0x4B, 0xF6, 0xF1}),
     'P',
     {1, 0, 0, 0, false, kCanNot}},
    {"size 48 tries the divide at 0 only",
     Edit(fixture::Background(48, 2)).Put(0, {0xB1, 0x4B, 0xF6, 0xF1}),
     'P',
     {1, 65527, 0, 0, true, kTry + kNoArea}},
};

const SearchCase kReverseCases[] = {
    {"variant 3 positions", fixture::Patched(kV3), 'R', {-1, 3645, 4372, 3568, false, kTryRe}},
    {"call form",
     fixture::Patched(kV3, {.divideForm = true}),
     'B',
     {-1, 3645, 4372, 3568, true, kTryRe}},
    {"older layout under O",
     fixture::Patched(kV0, {.oldLayout = true}),
     'O',
     {-1, 3979, 5831, 0, false, kTryRe}},
    {"older layout under R",
     fixture::Patched(kV0, {.oldLayout = true}),
     'R',
     {-1, 3979, 5823, 0, false, kTryRe}},
    {"older layout, call form, under R",
     fixture::Patched(kV0, {.oldLayout = true, .divideForm = true}),
     'R',
     {1, 0, 5823, 0, false, kCanNotRe}},
    {"current layout under O", fixture::Patched(kV0), 'O', {-1, 3979, 5839, 0, false, kTryRe}},
    {"unpatched", fixture::Unpatched(kV3), 'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"signature at 0 is never found",
     Edit(fixture::Background(300, 4)).Text(0, "[VARN] "),
     'R',
     {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"two signatures",
     Edit(fixture::Patched(kV3)).Text(4500, "[VARN] "),
     'R',
     {-1, 3645, 4372, 3568, false, kTryRe}},
    {"signature at the last position",
     Edit(fixture::Background(300, 4)).Text(252, "[VARN] ").Put(99, {0x3D, 0x00, 0x96}),
     'R',
     {-1, 100, 187, 0, false, kTryRe}},
    {"signature one past the last position",
     Edit(fixture::Background(300, 4)).Text(253, "[VARN] "),
     'R',
     {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"call recognised only with its own displacement",
     Edit(fixture::Patched(kV3, {.divideForm = true})).Put(3653, {0xE8, 0xCB, 0x02, 0x90, 0x11}),
     'R',
     {1, 0, 4372, 3568, false, kCanNotRe}},
    // The call at 10 reaches 65491, the patch area of a signature at 20.
    {"call at 10, signature at 20",
     Edit(fixture::Background(300, 4)).Text(20, "[VARN] ").Put(10, {0xE8, 0xC6, 0xFF, 0x90}),
     'R',
     {-1, 1, 65491, 0, true, kTryRe}},
    // A call with the right displacement but no NOP after it is passed over.
    {"decoy call without its NOP before the call",
     Edit(fixture::Background(300, 4))
         .Text(20, "[VARN] ")
         .Put(2, {0xE8, 0xCE, 0xFF, 0x00})
         .Put(10, {0xE8, 0xC6, 0xFF, 0x90}),
     'R',
     {-1, 1, 65491, 0, true, kTryRe}},
    {"size 48", fixture::Background(48, 4), 'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
    {"size 3", Image{'[', 'V', 'A'}, 'R', {1, 0, 0, 0, false, kTryRe + kNoArea}},
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.what; }

class SiteSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(SiteSearch, FindsTheSitesItsPatternsMarkOrSaysWhyNot) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(Search(c.image, c.mode), c.expected);
}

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

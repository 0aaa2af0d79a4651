// Finding the patch sites of a driver of unknown size, or under /C. Both
// searches fill entry 255 of the site tables or end the program.
#pragma once

#include <stdint.h>

namespace patch {

void ForwardSiteSearch();
void ReverseSiteSearch();

// What a search found, without a word written: the sites (entry 255
// filled), or where it stops.
enum class SiteSearch : uint8_t { kFound, kCompressed, kNoRateSite, kNoPatchArea };
SiteSearch FindForwardSites();
SiteSearch FindReverseSites();

}  // namespace patch

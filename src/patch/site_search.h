// Finding the patch sites of a driver of unknown size, or under /C. Both
// searches fill entry 255 of the site tables or end the program.
#pragma once

namespace patch {

void ForwardSiteSearch();
void ReverseSiteSearch();

}  // namespace patch

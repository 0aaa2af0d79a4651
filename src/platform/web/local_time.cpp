#include "platform/web/local_time.h"

#include "platform/web/page.h"

namespace platform {
namespace {

uint32_t now;

}  // namespace

uint32_t PageNow() { return now; }

// The page's local time as a DOS stamp, for files written without one set.
PAGE_EXPORT("set_now") void SetNow(uint32_t stamp) { now = stamp; }

}  // namespace platform

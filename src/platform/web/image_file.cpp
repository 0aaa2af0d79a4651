// The disk image the page works inside: its bytes stay with the page,
// which reads and writes them for the image store.
#include "platform/platform.h"
#include "platform/stores/image_store.h"
#include "platform/web/local_time.h"
#include "platform/web/page.h"

extern "C" {
PAGE_IMPORT("read_image") uint32_t PageReadImage(uint64_t offset, uint8_t* buffer, uint32_t count);
PAGE_IMPORT("write_image")
uint32_t PageWriteImage(uint64_t offset, const uint8_t* buffer, uint32_t count);
}

namespace platform {
namespace {

constexpr uint16_t kMessageSize = 256;

ImageFile image;
char message[kMessageSize];

fat::Status ImageRead(uint64_t offset, uint8_t* buffer, uint32_t count) {
  return DeviceError(static_cast<DosError>(PageReadImage(offset, buffer, count)));
}

fat::Status ImageWrite(uint64_t offset, const uint8_t* buffer, uint32_t count) {
  return DeviceError(static_cast<DosError>(PageWriteImage(offset, buffer, count)));
}

// The page's bytes are the image: nothing is held back to be flushed.
fat::Status ImageFlush() { return fat::kOk; }

}  // namespace

// Works inside a disk image of `size` bytes instead, which the page reads
// and writes through read_image and write_image: 0, or the exit code with
// one line in `message`. `folder` in DOS syntax, or 0 for the one holding
// COMM.DRV; `partition` 0 for the one holding it; `name` the file's name,
// or 0.
PAGE_EXPORT("open_image")
uint32_t OpenImage(uint64_t size, uint32_t partition, const char* folder, const char* name) {
  image = {.disk = {.read = ImageRead,
                    .write = ImageWrite,
                    .flush = ImageFlush,
                    .size = size,
                    .readOnly = false,
                    .name = name},
           .now = PageNow,
           .shiftJis = nullptr};
  return OpenImageStore(&image, static_cast<uint8_t>(partition), folder, message, sizeof(message));
}

// The line open_image left, without the host program's lead.
PAGE_EXPORT("message") const char* Message() {
  const char* text = message;
  const char* lead = kImageMessageLead;
  while (*lead != 0 && *text == *lead) ++text, ++lead;
  return *lead == 0 ? text : message;
}

}  // namespace platform

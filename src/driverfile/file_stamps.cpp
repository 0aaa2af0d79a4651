/*
 * Turns a version text or four stored bytes into a packed DOS date and time, and sets such a stamp
 * on an open file.
 */
#include "driverfile/file_stamps.h"

#include "platform/platform.h"

namespace driverfile {
namespace {

struct VersionNumbers {
  uint16_t major;
  uint16_t minor;
};

// Major and minor number of the version text, "major.minor".
VersionNumbers ParseVersion(const char* text) {
  VersionNumbers numbers = {0, 0};
  uint16_t* part = &numbers.major;
  for (const char* c = text; *c != 0; ++c) {
    // Only the first dot switches to the minor number; a later one is skipped like other
    // non-digits.
    if (*c == '.' && part == &numbers.major) {
      part = &numbers.minor;
    } else if (*c >= '0' && *c <= '9') {
      *part = static_cast<uint16_t>(*part * 10 + (*c - '0'));
    }
  }
  return numbers;
}

}  // namespace

uint32_t PatchedStamp(uint32_t found, const char* version, bool fax) {
  const VersionNumbers numbers = ParseVersion(version);
  // Version "3.10" with fax gives 3 * 2048 + 10 * 32 + 1 = 6465, which reads as 03:10:02.
  return PackStamp(DateWord(found), PackTime(numbers.major, numbers.minor, fax ? 2 : 0));
}

uint32_t StampFromBytes(const uint8_t bytes[4]) {
  // Both words are stored high byte first, date before time.
  return PackStamp(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]),
                   static_cast<uint16_t>(bytes[2] << 8 | bytes[3]));
}

void SetFileStamp(BoundFile* file, uint32_t stamp) {
  platform::WriteFileStamp(file->handle, stamp);
}

}  // namespace driverfile

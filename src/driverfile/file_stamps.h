// DOS packed date/time values and the stamp rules of the output files.
#pragma once

#include <stdint.h>

#include "driverfile/bound_file.h"

namespace driverfile {

constexpr uint16_t DateWord(uint32_t stamp) { return static_cast<uint16_t>(stamp >> 16); }

constexpr uint32_t PackStamp(uint16_t dateWord, uint16_t timeWord) {
  return (static_cast<uint32_t>(dateWord) << 16) | timeWord;
}

constexpr uint16_t PackTime(uint16_t hour, uint16_t minute, uint16_t second) {
  return static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

// The time of day of a restored file that carries no stored stamp: 00:00:30.
constexpr uint16_t kNoStampTime = PackTime(0, 0, 30);

// The patched file's stamp: the date of `found`, the major and minor number
// of `version` ("major.minor") as hour and minute, second 2 for the fax
// variant.
uint32_t PatchedStamp(uint32_t found, const char* version, bool fax);
// The restored file's stamp, rebuilt from the four stored bytes.
uint32_t StampFromBytes(const uint8_t bytes[4]);

// Sets the stamp of an open file; a failure is not reported.
void SetFileStamp(BoundFile* file, uint32_t stamp);

}  // namespace driverfile

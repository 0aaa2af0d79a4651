// The host programs' own options, with two dashes, before the DOS options:
// where to work, and the usual --help and --version. They never change what
// the DOS options do or print; the DOS build has none.
#pragma once

#include <stdint.h>

#include "platform/common/host_exit_codes.h"

namespace platform {

struct HostOptions {
  const char* folder = nullptr;  // --in: a host folder, or a folder inside the image
  const char* image = nullptr;   // --image: a disk image to work inside
  uint8_t partition = 0;         // --partition: 1 and up; 0 when not given
  int firstDosArgument = 1;      // argv index of the first DOS option
};

enum class HostRequest : uint8_t {
  kRun,      // run the DOS options from `firstDosArgument` on
  kHelp,     // print the usage, exit 0
  kVersion,  // print the version, exit 0
  kRefused,  // print the refusal line to standard error, exit kExitUsage
};

// Reads the leading options of `argv` that begin with two dashes; "--"
// alone ends them. On kRefused `refusal` holds one line, LF-terminated.
HostRequest ParseHostOptions(int argc, const char* const* argv, HostOptions* options, char* refusal,
                             uint16_t refusalSize);

}  // namespace platform

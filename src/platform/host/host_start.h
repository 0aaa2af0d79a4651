// The start of a host program over the few calls each host platform gives
// for it: its own writes and end, its image file, its change of folder.
#pragma once

#include <stdint.h>

#include "platform/stores/image_store.h"

namespace platform {

enum class HostStream : uint8_t { kOutput, kError };

struct HostStartCalls {
  // Writes `text` to `stream` and ends the program with `exitCode`; it
  // never comes back.
  void (*endWith)(HostStream stream, const char* text, int exitCode);
  // Writes `text` to standard error, and the run goes on.
  void (*tell)(const char* text);
  // Opens the disk image of --image: 0 with `*image` set, or the exit code
  // with one line in `message`.
  uint8_t (*openImage)(const char* path, const ImageFile** image, char* message,
                       uint16_t messageSize);
  // Enters the folder of --in, or ends the program with kExitNoInput and a
  // line saying why.
  void (*enterFolder)(const char* folder);
};

// Takes the leading host options of `argv` (UTF-8): prints the usage or
// the version and ends the program, refuses a wrong option (exit 64), sends
// the file calls into the image named by --image, or enters the folder
// named by --in. The arguments after them become the DOS command tail.
void StartHost(int argc, char** argv, const HostStartCalls& calls);

}  // namespace platform

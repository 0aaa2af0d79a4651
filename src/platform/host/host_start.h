// The start of a host program over the few calls each host platform gives
// for it: its own writes and end, its image file, its change of folder.
#pragma once

#include <stdint.h>

#include "platform/stores/image_store.h"

namespace platform {

enum class HostStream : uint8_t { kOutput, kError };

// What a path on the command line names.
enum class PathKind : uint8_t { kNone, kFile, kFolder };

struct HostStartCalls {
  // Writes `text` (UTF-8, LF line ends) to `stream` as the platform writes
  // text there.
  void (*write)(HostStream stream, const char* text);
  // Writes `text` to `stream` and ends the program with `exitCode`; it
  // never comes back.
  void (*endWith)(HostStream stream, const char* text, int exitCode);
  // Opens the disk image of --image: 0 with `*image` set, or the exit code
  // with one line in `message`.
  uint8_t (*openImage)(const char* path, const ImageFile** image, char* message,
                       uint16_t messageSize);
  // Enters the folder of --in, or ends the program with kExitNoInput and a
  // line saying why.
  void (*enterFolder)(const char* folder);
  // What `path` names; kNone also when it cannot be told.
  PathKind (*pathKind)(const char* path);
  // The characters that end a folder's name in a path.
  const char* separators;
  // Takes the current folder for this run, for as long as the process
  // lives, or ends the program with kExitFolderInUse and a line naming the
  // folder (`folder`, the --in text, or nullptr for the folder the program
  // started in) when another run holds it. A folder that cannot be locked
  // for another reason is worked in without the lock, after one line on
  // standard error that says so with the folder and the system's words.
  void (*lockFolder)(const char* folder);
};

// Takes the leading host options of `argv` (UTF-8): prints the usage or
// the version and ends the program, refuses a wrong option (exit 64), sends
// the file calls into the image named by --image, or enters the folder
// named by --in and takes it (or the current folder) from other runs. The
// arguments after them become the DOS command tail. One argument alone that
// names a file or a folder (a drop onto the program) is worked on as
// --image or --in would, after a menu of what was found, whose key chooses
// the DOS option; several such arguments are refused in one line.
void StartHost(int argc, char** argv, const HostStartCalls& calls);

}  // namespace platform

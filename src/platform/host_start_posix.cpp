/*
 * Supplies the POSIX calls for the shared option handling: text goes straight to file descriptors,
 * and a failed folder change ends the program.
 */
#include "platform/host_start_posix.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/host_options.h"
#include "platform/host_start.h"
#include "platform/image_file_posix.h"
#include "platform/posix_calls.h"

namespace platform {
namespace {

void WriteAllTo(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t put = posixCalls.write(fd, text, left);
    // An interrupted write is repeated; any other error, or no progress, gives up on the rest.
    // Short writes continue where they stopped.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    left -= static_cast<size_t>(put);
  }
}

[[noreturn]] void EndWith(int fd, const char* text, int exitCode) {
  WriteAllTo(fd, text);
  // _exit skips exit handlers and stdio flushing.
  _exit(exitCode);
}

void EndWithOn(HostStream stream, const char* text, int exitCode) {
  EndWith(stream == HostStream::kOutput ? STDOUT_FILENO : STDERR_FILENO, text, exitCode);
}

void Tell(const char* text) { WriteAllTo(STDERR_FILENO, text); }

void EnterFolder(const char* folder) {
  if (posixCalls.chdir(folder) == 0) return;
  // Taken before the writes, which may change errno.
  const char* reason = strerror(errno);
  WriteAllTo(STDERR_FILENO, "baudlift: --in ");
  WriteAllTo(STDERR_FILENO, folder);
  WriteAllTo(STDERR_FILENO, ": ");
  WriteAllTo(STDERR_FILENO, reason);
  EndWith(STDERR_FILENO, "\n", kExitNoInput);
}

constexpr HostStartCalls kPosixStart = {EndWithOn, Tell, OpenPosixImage, EnterFolder};

}  // namespace

int ApplyHostOptions(int argc, char** argv) { return TakeHostOptions(argc, argv, kPosixStart); }

}  // namespace platform

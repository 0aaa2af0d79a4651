#include "platform/host_start_posix.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/host_options.h"
#include "platform/posix_calls.h"

namespace platform {
namespace {

void WriteAllTo(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t put = posixCalls.write(fd, text, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    left -= static_cast<size_t>(put);
  }
}

[[noreturn]] void EndWith(int fd, const char* text, int exitCode) {
  WriteAllTo(fd, text);
  _exit(exitCode);
}

}  // namespace

int ApplyHostOptions(int argc, char** argv) {
  HostOptions options;
  char refusal[160];
  switch (ParseHostOptions(argc, argv, &options, refusal, sizeof(refusal))) {
    case HostRequest::kHelp:
      EndWith(STDOUT_FILENO, kHostHelpText, 0);
    case HostRequest::kVersion:
      EndWith(STDOUT_FILENO, kHostVersionText, 0);
    case HostRequest::kRefused:
      EndWith(STDERR_FILENO, refusal, kExitUsage);
    case HostRequest::kRun:
      break;
  }
  if (options.image != nullptr) {
    EndWith(STDERR_FILENO, "baudlift: --image: disk images are not supported by this build\n",
            kExitUsage);
  }
  if (options.folder != nullptr && posixCalls.chdir(options.folder) != 0) {
    const char* reason = strerror(errno);
    WriteAllTo(STDERR_FILENO, "baudlift: --in ");
    WriteAllTo(STDERR_FILENO, options.folder);
    WriteAllTo(STDERR_FILENO, ": ");
    WriteAllTo(STDERR_FILENO, reason);
    EndWith(STDERR_FILENO, "\n", kExitNoInput);
  }
  return options.firstDosArgument;
}

}  // namespace platform

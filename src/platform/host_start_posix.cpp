#include "platform/host_start_posix.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/host_options.h"
#include "platform/image_file_posix.h"
#include "platform/image_store.h"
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
    char message[256];
    const ImageFile* image = nullptr;
    uint8_t code = OpenPosixImage(options.image, &image, message, sizeof(message));
    if (code == 0)
      code = OpenImageStore(image, options.partition, options.folder, message, sizeof(message));
    if (code != 0) EndWith(STDERR_FILENO, message, code);
    return options.firstDosArgument;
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

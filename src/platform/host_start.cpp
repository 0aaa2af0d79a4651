/*
 * Carries out the parsed host options through the platform's calls, and returns the index in
 * `argv` where the DOS arguments begin. Help, version and refusals end the program inside the
 * switch.
 */
#include "platform/host_start.h"

#include "platform/host_options.h"

namespace platform {
namespace {

constexpr uint16_t kRefusalSize = 160;
constexpr uint16_t kMessageSize = 256;

}  // namespace

int TakeHostOptions(int argc, char** argv, const HostStartCalls& calls) {
  HostOptions options;
  char refusal[kRefusalSize];
  switch (ParseHostOptions(argc, argv, &options, refusal, sizeof(refusal))) {
    case HostRequest::kHelp:
      calls.endWith(HostStream::kOutput, kHostHelpText, 0);
      break;
    case HostRequest::kVersion:
      calls.endWith(HostStream::kOutput, kHostVersionText, 0);
      break;
    case HostRequest::kRefused:
      calls.endWith(HostStream::kError, refusal, kExitUsage);
      break;
    case HostRequest::kRun:
      break;
  }
  // With an image the folder is one inside it and goes to OpenImageStore; the host's current
  // directory stays as it is.
  if (options.image != nullptr) {
    char message[kMessageSize];
    const ImageFile* image = nullptr;
    uint8_t code = calls.openImage(options.image, &image, message, sizeof(message));
    if (code == 0) {
      code = OpenImageStore(image, options.partition, options.folder, message, sizeof(message));
    }
    if (code != 0) calls.endWith(HostStream::kError, message, code);
    // Code 0 with a text is a notice, which does not stop the run.
    if (message[0] != 0) calls.tell(message);
  } else if (options.folder != nullptr) {
    calls.enterFolder(options.folder);
  }
  return options.firstDosArgument;
}

}  // namespace platform

#include "platform/host/host_start.h"

#include "platform/common/command_tail.h"
#include "platform/host/drop_menu.h"
#include "platform/host/host_options.h"

namespace platform {
namespace {

constexpr uint16_t kRefusalSize = 160;
// A dropped driver's folder: a path of the longest the hosts take.
constexpr uint16_t kFolderSize = 4096;
char dropFolder[kFolderSize];

// The DOS command tail is the arguments joined by blanks, split again.
void TakeArgumentsAsTail(int first, int argc, char** argv) {
  char joined[256];
  uint16_t length = 0;
  for (int i = first; i < argc && length < sizeof(joined); ++i) {
    if (i > first) joined[length++] = ' ';
    for (const char* c = argv[i]; *c != 0 && length < sizeof(joined); ++c) joined[length++] = *c;
  }
  TakeCommandTail(joined, length);
}

}  // namespace

void StartHost(int argc, char** argv, const HostStartCalls& calls) {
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
  const bool dropped = argc == 2 && TakeDrop(argv[1], calls, &options.image, &options.folder,
                                             dropFolder, sizeof(dropFolder));
  if (options.image != nullptr) {
    char message[kImageMessageBytes];
    const ImageFile* image = nullptr;
    uint8_t code = calls.openImage(options.image, &image, message, sizeof(message));
    if (code == 0) {
      code = OpenImageStore(image, options.partition, options.folder, message, sizeof(message));
    }
    if (code != 0) calls.endWith(HostStream::kError, message, code);
    if (message[0] != 0) calls.write(HostStream::kError, message);
  } else {
    if (options.folder != nullptr) calls.enterFolder(options.folder);
    calls.lockFolder(options.folder);
  }
  if (dropped) {
    const char* option = AskForOption(options.image, options.folder, calls);
    TakeCommandTail(option, 2);
    return;
  }
  TakeArgumentsAsTail(options.firstDosArgument, argc, argv);
}

}  // namespace platform

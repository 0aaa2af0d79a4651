#include "platform/host/host_start.h"

#include "platform/common/command_tail.h"
#include "platform/common/shown_text.h"
#include "platform/host/drop_menu.h"
#include "platform/host/host_options.h"
#include "platform/host/host_texts.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint16_t kRefusalSize = 256;
constexpr uint16_t kMessageSize = 256;
// A dropped driver's folder: a path of the longest the hosts take.
constexpr uint16_t kFolderSize = 4096;
char dropFolder[kFolderSize];
// A line naming a dropped file: four bytes for each byte shown as \xNN.
constexpr uint32_t kDropLineSize = 4 * kFolderSize + kMessageSize;

// The DOS command tail is the arguments joined by blanks, split again.
void TakeArgumentsAsTail(int first, int argc, char** argv) {
  char joined[256];
  uint16_t length = 0;
  // Text past 256 characters is cut here; both loops check the length before storing.
  for (int i = first; i < argc && length < sizeof(joined); ++i) {
    if (i > first) joined[length++] = ' ';
    for (const char* c = argv[i]; *c != 0 && length < sizeof(joined); ++c) joined[length++] = *c;
  }
  TakeCommandTail(joined, length);
}

// Several arguments that each name a file or a folder: several dropped at
// once, which the program never takes for DOS options.
bool SeveralDropped(int argc, char** argv, const HostStartCalls& calls) {
  if (argc < 3) return false;
  const char* image = nullptr;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!TakeDrop(argv[i], calls, &image, &folder, dropFolder, sizeof(dropFolder))) return false;
  }
  return true;
}

// The image store's line without its lead, which names the option.
const char* Reason(const char* message) {
  const char* lead = kImageMessageLead;
  const char* reason = message;
  while (*lead != 0 && *reason == *lead) {
    ++lead;
    ++reason;
  }
  return *lead == 0 ? reason : message;
}

// The image store's refusal of a dropped file, which the user did not name
// as --image: the line names the file instead.
void RefuseDroppedImage(const char* path, const char* message, uint8_t code,
                        const HostStartCalls& calls) {
  static char text[kDropLineSize];
  ShownLine line = {text, sizeof(text) - 1, 0, false};
  AppendPlain(&line, "baudlift: ");
  AppendShownName(&line, path);
  AppendPlain(&line, ": ");
  AppendPlain(&line, Reason(message));
  calls.endWith(HostStream::kError, text, code);
}

// A dropped image without a driver to work on: what was found, the reason
// on the menu's line, and only Q.
[[noreturn]] void ShowImageWithoutDriver(const char* path, const char* message,
                                         const HostStartCalls& calls) {
  static char text[kDropLineSize];
  ShownLine line = {text, sizeof(text) - 1, 0, false};
  AppendPlain(&line, HostText(HostLine::kWorksOn));
  AppendPlain(&line, HostText(HostLine::kMenuImage));
  AppendShownName(&line, path);
  AppendPlain(&line, "\n  ");
  AppendPlain(&line, Reason(message));
  calls.write(HostStream::kOutput, text);
  AskForKey(true, calls);
  EndProgram(0);
}

}  // namespace

void StartHost(int argc, char** argv, const HostStartCalls& calls) {
  HostOptions options;
  char refusal[kRefusalSize];
  switch (ParseHostOptions(argc, argv, &options, refusal, sizeof(refusal))) {
    case HostRequest::kHelp:
      calls.endWith(HostStream::kOutput, HostText(HostLine::kHelp), 0);
      break;
    case HostRequest::kVersion:
      calls.endWith(HostStream::kOutput, HostText(HostLine::kVersion), 0);
      break;
    case HostRequest::kRefused:
      calls.endWith(HostStream::kError, refusal, kExitUsage);
      break;
    case HostRequest::kRun:
      break;
  }
  if (SeveralDropped(argc, argv, calls)) {
    static char line[kMessageSize];
    ShownLine text = {line, sizeof(line) - 1, 0, false};
    AppendPlain(&text, "baudlift: ");
    AppendPlain(&text, HostText(HostLine::kOneAtATime));
    AppendPlain(&text, "\n");
    calls.endWith(HostStream::kError, line, kExitUsage);
  }
  const bool dropped = argc == 2 && TakeDrop(argv[1], calls, &options.image, &options.folder,
                                             dropFolder, sizeof(dropFolder));
  ShiftJisDecoder decode = nullptr;
  if (options.image != nullptr) {
    char message[kImageMessageBytes];
    const ImageFile* image = nullptr;
    uint8_t code = calls.openImage(options.image, &image, message, sizeof(message));
    if (code == 0) {
      decode = image->shiftJis;
      ChooseImageStoreLanguage(ChosenHostLanguage() == HostLanguage::kJapanese);
      code = OpenImageStore(image, options.partition, options.folder, message, sizeof(message));
      if (dropped && code == kExitNoInput) ShowImageWithoutDriver(options.image, message, calls);
      if (dropped && code != 0) RefuseDroppedImage(options.image, message, code, calls);
    }
    if (code != 0) calls.endWith(HostStream::kError, message, code);
    if (message[0] != 0) calls.write(HostStream::kError, message);
  } else {
    if (options.folder != nullptr) calls.enterFolder(options.folder);
    calls.lockFolder(options.folder);
  }
  if (dropped) {
    const char* option = AskForOption(options.image, options.folder, decode, calls);
    TakeCommandTail(option, 2);
    return;
  }
  TakeArgumentsAsTail(options.firstDosArgument, argc, argv);
}

}  // namespace platform

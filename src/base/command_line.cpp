#include "base/command_line.h"

#include "platform/platform.h"
#include "util/ascii.h"

namespace base {

char MainMode;
char CompulsiveOption;
char FaxOption;
bool ParamError;

namespace {

// Flag bits of the parse.
constexpr uint8_t kForwardSeen = 1;
constexpr uint8_t kReverseSeen = 2;
constexpr uint8_t kCompulsiveSeen = 4;
constexpr uint8_t kFaxSeen = 8;

constexpr uint8_t kMaxArguments = 3;

// Records an invalid command line; the help pages follow.
void Refuse(bool showHelp) {
  ParamError = true;
  if (showHelp) MainMode = '?';
}

// Reads every argument; false when the parse ended early.
bool ReadArguments(uint8_t count, uint8_t* flags) {
  for (uint8_t i = 1; i <= count; ++i) {
    uint8_t length = 0;
    const char* argument = platform::ArgumentText(i, &length);
    if (length != 2 || (argument[0] != '/' && argument[0] != '-')) {
      Refuse(true);
      return false;
    }
    const char letter = util::AsciiUpper(argument[1]);
    switch (letter) {
      case 'P':
      case 'N':
      case 'B':
      case 'O':
      case 'R':
        if ((*flags & (kForwardSeen | kReverseSeen)) != 0) {
          Refuse(false);  // MainMode keeps the main option seen before
          return false;
        }
        *flags |= (letter == 'P' || letter == 'N') ? kForwardSeen : kReverseSeen;
        MainMode = letter;
        break;
      case 'C':
        *flags |= kCompulsiveSeen;
        CompulsiveOption = 'C';
        break;
      case 'F':
        *flags |= kFaxSeen;
        FaxOption = 'F';
        break;
      case '?':
        MainMode = '?';
        return false;
      default:
        Refuse(true);
        return false;
    }
  }
  return true;
}

}  // namespace

void ClearOptions() {
  MainMode = kNoOption;
  CompulsiveOption = kNoOption;
  FaxOption = kNoOption;
  ParamError = false;
}

void ParseCommandLine() {
  ParamError = false;
  uint8_t flags = 0;
  MainMode = kNoOption;
  CompulsiveOption = kNoOption;
  FaxOption = kNoOption;
  const uint8_t count = platform::ArgumentCount();
  if (count == 0 || count > kMaxArguments) {
    MainMode = '?';
  } else if (!ReadArguments(count, &flags)) {
    return;
  }
  const bool mainSeen = (flags & (kForwardSeen | kReverseSeen)) != 0;
  if (!mainSeen && (flags & kCompulsiveSeen) != 0) {
    ParamError = true;
  } else if ((flags & kForwardSeen) == 0 && (flags & kFaxSeen) != 0) {
    ParamError = true;
  }
}

bool IsForwardMode() { return MainMode == 'P' || MainMode == 'N'; }

bool IsReverseMode() { return MainMode == 'R' || MainMode == 'B' || MainMode == 'O'; }

}  // namespace base

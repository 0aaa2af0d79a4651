#include "app/help_pages.h"

#include "app/command_line.h"
#include "app/console.h"
#include "app/exit_codes.h"
#include "app/texts.h"
#include "platform/platform.h"

namespace app {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7F;

}  // namespace

void WaitForKey() {
  uint8_t code = 0;
  while (!platform::PollKey(&code)) {
  }
  if (code >= kFirstPrintable && code <= kLastPrintable) platform::EchoCharacter(code);
}

void ShowHelp() {
  for (const char* line : text::kHelpPageOne) WriteLine(line);
  WritePiece(text::kMorePrompt);
  WaitForKey();
  WritePiece(text::kErasePrompt);
  WriteLine(text::kSubOption);
  WriteLine(text::kCompulsive);
  WritePiece(text::kFaxFirst);
  WriteLine(text::kFaxSecond);
  WriteLine(text::kFaxUse);
  if (platform::ArgumentCount() == 0) platform::EndProgram(kExitNormal);
  if (ParamError) {
    WriteEmptyLine();
    WriteLine(text::kInvalidParameter);
    platform::EndProgram(kExitNormal);
  }
}

}  // namespace app

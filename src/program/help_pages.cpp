#include "program/help_pages.h"

#include "base/command_line.h"
#include "base/console.h"
#include "base/exit_codes.h"
#include "base/texts.h"
#include "platform/platform.h"

namespace program {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7F;
// Ctrl-C typed at the console: a break, also where the system let it through
// as a key.
constexpr uint8_t kControlC = 0x03;

// A break at the prompt: the cursor the prompt hid is shown again first,
// unchecked, since the break's exit code is what the user asked for, and
// with a further break held, so that it cannot cut the write short.
[[noreturn]] void BreakAtPrompt() {
  platform::HoldBreak();
  platform::WriteConsole(base::text::kShowCursor, sizeof(base::text::kShowCursor) - 1);
  platform::EndProgram(base::kExitBreak);
}

}  // namespace

void WaitForKey() {
  uint8_t code = 0;
  platform::KeyEvent event;
  while ((event = platform::PollKey(&code)) == platform::KeyEvent::kNone) {
  }
  if (event == platform::KeyEvent::kBreak) BreakAtPrompt();
  if (event == platform::KeyEvent::kConsoleKey && code == kControlC) BreakAtPrompt();
  if (code >= kFirstPrintable && code <= kLastPrintable) platform::EchoCharacter(code);
}

void ShowHelp() {
  for (const char* line : base::text::kHelpPageOne) base::WriteLine(line);
  // The prompt hides the cursor and the erase shows it again. Between the two
  // a break is held: the key wait takes it as its own, and one that comes
  // while the prompt, the echo or the erase is written waits for the write,
  // so the cursor is never left off.
  platform::HoldBreak();
  base::WritePiece(base::text::kMorePrompt);
  WaitForKey();
  base::WritePiece(base::text::kErasePrompt);
  if (platform::ReleaseBreak()) platform::EndProgram(base::kExitBreak);
  base::WriteLine(base::text::kSubOption);
  base::WriteLine(base::text::kCompulsive);
  base::WritePiece(base::text::kFaxFirst);
  base::WriteLine(base::text::kFaxSecond);
  base::WriteLine(base::text::kFaxUse);
  if (platform::ArgumentCount() == 0) platform::EndProgram(base::kExitNormal);
  if (base::ParamError) {
    base::WriteEmptyLine();
    base::WriteLine(base::text::kInvalidParameter);
    platform::EndProgram(base::kExitNormal);
  }
}

}  // namespace program

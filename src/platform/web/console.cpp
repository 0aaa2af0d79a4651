// The page's console: a buffer of the program's output the page shows
// after the run, the key the page took, the machine byte it chose, and the
// end of the run. The page makes a new instance for every run: ending the
// program leaves the instance behind as it stood.
#include "platform/platform.h"
#include "platform/web/page.h"

// What the page provides. Neither comes back: each ends the run (the page
// reads the results then, or runs again with a key).
extern "C" {
[[noreturn]] PAGE_IMPORT("end_program") void PageEndProgram(uint32_t exitCode);
[[noreturn]] PAGE_IMPORT("wait_for_key") void PageWaitForKey();
}

namespace platform {
namespace {

constexpr uint32_t kConsoleSize = 32768;
constexpr int32_t kNoKey = -1;

char console[kConsoleSize];
uint32_t consoleLength;

int32_t key = kNoKey;
bool keyTaken;
uint8_t machineByte = 0x24;

bool Append(const char* text, uint32_t length) {
  const uint32_t room = kConsoleSize - consoleLength;
  const uint32_t n = length < room ? length : room;
  for (uint32_t i = 0; i < n; ++i) console[consoleLength + i] = text[i];
  consoleLength += n;
  return n == length;
}

}  // namespace

uint16_t WriteConsole(const char* text, uint16_t length) {
  return Append(text, length) ? 0 : kErrorShortWrite;
}

// The page takes a key as the console does. Without one the run stops here,
// and the page runs the program again once a key is pressed.
KeyEvent PollKey(uint8_t* code) {
  if (key == kNoKey || keyTaken) PageWaitForKey();
  keyTaken = true;
  *code = static_cast<uint8_t>(key);
  return KeyEvent::kConsoleKey;
}

void EchoCharacter(uint8_t code) {
  const char c = static_cast<char>(code);
  Append(&c, 1);
}

// Nothing in the page asks the program to end but a Ctrl-C typed at the
// prompt, which the key wait takes.
void HoldBreak() {}
bool ReleaseBreak() { return false; }

uint8_t MachineByte() { return machineByte; }

void EndProgram(uint8_t exitCode) { PageEndProgram(exitCode); }

// The key code, or -1 while none was pressed.
PAGE_EXPORT("set_key") void SetKey(int32_t code) { key = code; }

PAGE_EXPORT("set_machine_byte") void SetMachineByte(uint32_t value) {
  machineByte = static_cast<uint8_t>(value);
}

PAGE_EXPORT("console_text") const char* ConsoleText() { return console; }
PAGE_EXPORT("console_length") uint32_t ConsoleLength() { return consoleLength; }

}  // namespace platform

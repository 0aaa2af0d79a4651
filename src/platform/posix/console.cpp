// The POSIX program's console: standard output, the key wait at the
// terminal or on redirected input, the break and the signals held with it,
// and the end of the program.
#include "platform/posix/console.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/host_texts.h"
#include "platform/platform.h"
#include "platform/posix/calls.h"
#include "platform/posix/errors.h"
#include "platform/posix/folder_store.h"
#include "platform/posix/write_all.h"

namespace platform {
namespace {

constexpr uint8_t kFiveMhzMachineByte = 0x24;
constexpr uint8_t kNoKey = 0x00;
// The signals held with the break: the break itself, and those that end the
// program (a shutdown, a closed terminal, a quit key), which must not end it
// between a create and the last rename either.
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The rest of a key's escape sequence arrives with it or just after; what
// comes within this time of the key is taken as part of it.
constexpr struct timespec kKeyTail = {0, 50'000'000};
constexpr size_t kLongestKeyTail = 64;

struct termios savedTerminal;
volatile sig_atomic_t terminalChanged = 0;
// While the key wait polls, a signal is noted for it instead of ending the
// program, so that the wait can show the cursor again first.
volatile sig_atomic_t breakToKeyWait = 0;
volatile sig_atomic_t signalNoted = 0;
// A signal other than the break that was held or noted: the program's end as
// a break becomes the end by that signal, so that its parent sees it.
volatile sig_atomic_t endingSignal = 0;

void RestoreTerminal() {
  if (terminalChanged) {
    // Nothing is left to do should the terminal refuse: the program ends.
    posixCalls.tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalChanged = 0;
  }
}

// Those of kHeldSignals the program handles: the ones not ignored when it
// started.
sigset_t handledSignals;

sigset_t HeldSignals() { return handledSignals; }

bool Handled(int signal) { return sigismember(&handledSignals, signal) == 1; }

// The end a signal asks for, the terminal put back first: the break's exit
// code, or the signal's own default action, so that the parent sees the
// program ended by it. Should that action not be had, the end is a break's.
[[noreturn]] void EndBySignal(int signal) {
  RestoreTerminal();
  if (signal != SIGINT) {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Raised while blocked, it acts once let through, whatever held it.
    if (posixCalls.sigaction(signal, &action, nullptr) == 0 &&
        posixCalls.sigprocmask(SIG_BLOCK, &only, nullptr) == 0 && posixCalls.raise(signal) == 0) {
      posixCalls.sigprocmask(SIG_UNBLOCK, &only, nullptr);
    }
  }
  _exit(kBreakExitCode);
}

void OnSignal(int signal) {
  if (breakToKeyWait) {
    signalNoted = signal;
    return;
  }
  EndBySignal(signal);
}

// A signal the parent chose to ignore (nohup, a background job) stays
// ignored: it gets no handler, and no hold takes it up.
void InstallHandler(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  if (posixCalls.sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
  memset(&action, 0, sizeof(action));
  action.sa_handler = OnSignal;
  // Its only failures are a signal number or an address that is not one.
  posixCalls.sigaction(signal, &action, nullptr);
  sigaddset(&handledSignals, signal);
}

}  // namespace

void InstallSignalHandlers() {
  sigemptyset(&handledSignals);
  for (const int signal : kHeldSignals) InstallHandler(signal);
}

uint16_t WriteConsole(const char* text, uint16_t length) {
  uint16_t moved = 0;
  return WriteAll(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(text), length, &moved);
}

namespace {

// At a terminal a key may be a sequence of bytes (a function key, a cursor
// key): what follows the first byte at once is read and dropped, so that
// none of it is left for the shell. A signal meanwhile is noted as in the
// wait.
void DropKeyTail(const sigset_t* unblocked) {
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  unsigned char tail[kLongestKeyTail];
  size_t dropped = 0;
  while (dropped < kLongestKeyTail && signalNoted == 0 &&
         posixCalls.ppoll(&input, 1, &kKeyTail, unblocked) > 0) {
    const ssize_t got = posixCalls.read(STDIN_FILENO, tail, kLongestKeyTail - dropped);
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
}

}  // namespace

KeyEvent PollKey(uint8_t* code) {
  // At a terminal: one key, unechoed, with Ctrl-C still a break. Elsewhere:
  // one byte. The end of input counts as a key that is not echoed. The held
  // signals are let through only inside ppoll, so that none can slip in
  // between a check and a blocking read; one held before the poll is
  // delivered there too. The caller's mask is restored afterwards, a hold
  // included; a mask that could not be read is left as it is.
  const sigset_t held = HeldSignals();
  sigset_t caller;
  const bool masked = posixCalls.sigprocmask(SIG_BLOCK, &held, &caller) == 0;
  sigset_t unblocked;
  if (masked) {
    unblocked = caller;
  } else {
    sigemptyset(&unblocked);
  }
  for (const int signal : kHeldSignals) {
    if (Handled(signal)) sigdelset(&unblocked, signal);
  }
  signalNoted = 0;
  breakToKeyWait = 1;
  const bool terminal = posixCalls.isatty(STDIN_FILENO) != 0;
  if (terminal && posixCalls.tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
    struct termios raw = savedTerminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalChanged = 1;
    posixCalls.tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  while (signalNoted == 0 && posixCalls.ppoll(&input, 1, nullptr, &unblocked) < 0 &&
         errno == EINTR) {
  }
  unsigned char byte = kNoKey;
  ssize_t got = 0;
  if (signalNoted == 0) got = posixCalls.read(STDIN_FILENO, &byte, 1);
  if (terminal && got == 1) DropKeyTail(&unblocked);
  RestoreTerminal();
  if (masked) posixCalls.sigprocmask(SIG_SETMASK, &caller, nullptr);
  breakToKeyWait = 0;
  if (signalNoted != 0) {
    if (signalNoted != SIGINT) endingSignal = signalNoted;
    return KeyEvent::kBreak;
  }
  *code = got == 1 ? byte : kNoKey;
  return terminal ? KeyEvent::kConsoleKey : KeyEvent::kRedirectedKey;
}

void EchoCharacter(uint8_t code) {
  const char character = static_cast<char>(code);
  WriteConsole(&character, 1);
}

void HoldBreak() {
  const sigset_t held = HeldSignals();
  // Its only failure is an argument that is not a signal set.
  posixCalls.sigprocmask(SIG_BLOCK, &held, nullptr);
}

bool ReleaseBreak() {
  // Every held signal that came is taken away, and one that would end the
  // program is kept for its end. A signal that cannot be asked about still
  // ends the program, through its handler, once it is let through.
  const sigset_t held = HeldSignals();
  bool noted = false;
  sigset_t pending;
  if (posixCalls.sigpending(&pending) == 0) {
    for (const int signal : kHeldSignals) {
      if (!Handled(signal) || sigismember(&pending, signal) != 1) continue;
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signal);
      const struct timespec now = {0, 0};
      if (posixCalls.sigtimedwait(&only, nullptr, &now) != signal) continue;
      noted = true;
      if (signal != SIGINT && endingSignal == 0) endingSignal = signal;
    }
  }
  posixCalls.sigprocmask(SIG_UNBLOCK, &held, nullptr);
  return noted;
}

uint8_t MachineByte() { return kFiveMhzMachineByte; }

namespace {

constexpr uint8_t kCannotWorkExitCode = 1;

void WriteLine(const char* const* parts, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint16_t moved = 0;
    WriteAll(STDERR_FILENO, reinterpret_cast<const uint8_t*>(parts[i]),
             static_cast<uint16_t>(strlen(parts[i])), &moved);
  }
}

// After a run-time error's line, the system's own words for the failure
// behind it, on standard error; then the output left under its side name,
// if one is.
void TellSystemError(uint8_t exitCode) {
  int error = 0;
  if (exitCode == 0 || exitCode == kCannotWorkExitCode || exitCode == kBreakExitCode) return;
  if (SystemErrorBehind(exitCode, &error)) {
    const char* parts[] = {"baudlift: ", HostText(HostLine::kSystemError), strerror(error), "\n"};
    WriteLine(parts, sizeof(parts) / sizeof(parts[0]));
  }
  if (const char* left = LeftUnderSideName()) {
    const char* parts[] = {"baudlift: ", left, HostText(HostLine::kLeftIncomplete), "\n"};
    WriteLine(parts, sizeof(parts) / sizeof(parts[0]));
  }
}

}  // namespace

void EndProgram(uint8_t exitCode) {
  TellSystemError(exitCode);
  // The end a held signal asked for: the break's, or the signal's own.
  if (exitCode == kBreakExitCode && endingSignal != 0) EndBySignal(endingSignal);
  RestoreTerminal();
  _exit(exitCode);
}

}  // namespace platform

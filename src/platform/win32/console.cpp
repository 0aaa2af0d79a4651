// The Windows program's console: the standard handles with the key wait
// and the break, and the end of the program.
#include "platform/win32/console.h"

#include "platform/host/host_texts.h"
#include "platform/platform.h"
#include "platform/win32/calls.h"
#include "platform/win32/errors.h"
#include "platform/win32/folder_store.h"
#include "platform/win32/host_text.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/write_all.h"

namespace platform {
namespace {

constexpr uint8_t kFiveMhzMachineByte = 0x24;
constexpr uint8_t kNoKey = 0x00;

// The console break: held from HoldBreak to ReleaseBreak, and handed to the
// key wait while it waits. The console-event handler runs on a thread of
// its own, so the state is read and changed under one lock.
SRWLOCK breakLock = SRWLOCK_INIT;
bool breakHeld = false;
bool breakToKeyWait = false;
bool breakNoted = false;
// Once a break ends the program, no hold may begin any more.
bool breakEnding = false;
// Set when a break is noted, so that the key wait wakes for it.
HANDLE breakEvent = nullptr;

DWORD savedOutputMode = 0;
bool outputModeChanged = false;

// Ends the process at once: no thread of it, not even one that is just
// starting to read a key, can hold the end back.
[[noreturn]] void EndNow(UINT exitCode) {
  win32Calls.TerminateProcess(GetCurrentProcess(), exitCode);
  ExitProcess(exitCode);
}

void RestoreConsole() {
  if (outputModeChanged) {
    win32Calls.SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), savedOutputMode);
    outputModeChanged = false;
  }
}

// Ctrl-C and Ctrl-Break are the break. Closing the console, logging off and
// shutting down are held like it; once the files are whole the program ends
// with the break's exit code. The system ends the program when this
// returns from a close, so then it waits for the program to end itself.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!closing && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  AcquireSRWLockExclusive(&breakLock);
  if (!breakHeld && !breakToKeyWait) {
    breakEnding = true;
    ReleaseSRWLockExclusive(&breakLock);
    RestoreConsole();
    EndNow(kBreakExitCode);
  }
  breakNoted = true;
  SetEvent(breakEvent);
  ReleaseSRWLockExclusive(&breakLock);
  if (closing) Sleep(INFINITE);
  return TRUE;
}

// Takes a noted break away; true when there was one.
bool TakeNotedBreak() {
  const bool noted = breakNoted;
  breakNoted = false;
  ResetEvent(breakEvent);
  return noted;
}

}  // namespace

void EnableEscapeSequences() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!win32Calls.GetConsoleMode(output, &mode)) return;
  if (!win32Calls.SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
  savedOutputMode = mode;
  outputModeChanged = true;
}

void InstallBreakHandler() {
  // The handler comes first, so that a break at any later instant is one.
  if (breakEvent == nullptr) breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  breakHeld = breakToKeyWait = breakNoted = breakEnding = false;
  win32Calls.SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

uint16_t WriteConsole(const char* text, uint16_t length) {
  uint16_t moved = 0;
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), reinterpret_cast<const uint8_t*>(text), length,
                  &moved);
}

namespace {

// One byte of redirected input, read on a thread of its own so that the key
// wait can also wake for a break while a pipe has nothing to give.
struct ByteRead {
  HANDLE input;
  uint8_t byte;
  DWORD got;
};
ByteRead byteRead;

DWORD WINAPI ReadOneByte(LPVOID request) {
  ByteRead* read = static_cast<ByteRead*>(request);
  read->got = 0;
  if (!win32Calls.ReadFile(read->input, &read->byte, 1, &read->got, nullptr)) read->got = 0;
  return 0;
}

enum class Woken { kObject, kBreak, kFailed };

// Waits for `object` or a break, whichever comes first.
Woken WaitOrBreak(HANDLE object) {
  const HANDLE objects[2] = {object, breakEvent};
  switch (win32Calls.WaitForMultipleObjects(2, objects, FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
      return Woken::kObject;
    case WAIT_OBJECT_0 + 1:
      return Woken::kBreak;
    default:
      return Woken::kFailed;
  }
}

// A key typed at the console: its character, 0 for a key without one (a
// function key). Shift, Ctrl, Alt and the lock keys alone are no key.
bool ConsoleKey(const INPUT_RECORD& record, uint8_t* code) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return false;
  }
  const wchar_t character = key.uChar.UnicodeChar;
  *code = character < 0x100 ? static_cast<uint8_t>(character) : kNoKey;
  return true;
}

}  // namespace

KeyEvent PollKey(uint8_t* code) {
  // At a console: one key, unechoed, with Ctrl-C still a break; the rest of
  // what the key sent is dropped. Elsewhere: one byte; the end of input
  // counts as a key that is not echoed. A break, held before the poll or
  // coming during it, ends the wait; the hold is left as it was.
  AcquireSRWLockExclusive(&breakLock);
  breakToKeyWait = true;
  bool broken = TakeNotedBreak();
  ReleaseSRWLockExclusive(&breakLock);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = win32Calls.GetConsoleMode(input, &mode) != 0;
  KeyEvent event = console ? KeyEvent::kConsoleKey : KeyEvent::kRedirectedKey;
  uint8_t key = kNoKey;
  if (!broken && console) {
    // A wait that fails still reads: the read blocks until there is a key.
    INPUT_RECORD record;
    DWORD read = 0;
    broken = WaitOrBreak(input) == Woken::kBreak;
    if (!broken && win32Calls.ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
      if (ConsoleKey(record, &key)) {
        win32Calls.FlushConsoleInputBuffer(input);
      } else {
        event = KeyEvent::kNone;
      }
    }
  } else if (!broken) {
    // A wait that fails ends as a failed read does: as the end of input.
    byteRead = {input, kNoKey, 0};
    const HANDLE reader = win32Calls.CreateThread(nullptr, 0, ReadOneByte, &byteRead, 0, nullptr);
    Woken woken = Woken::kObject;
    if (reader == nullptr) {
      ReadOneByte(&byteRead);
    } else {
      woken = WaitOrBreak(reader);
      win32Calls.CloseHandle(reader);
    }
    broken = woken == Woken::kBreak;
    if (woken == Woken::kObject && byteRead.got == 1) key = byteRead.byte;
  }
  AcquireSRWLockExclusive(&breakLock);
  breakToKeyWait = false;
  broken = TakeNotedBreak() || broken;
  ReleaseSRWLockExclusive(&breakLock);
  if (broken) return KeyEvent::kBreak;
  if (event != KeyEvent::kNone) *code = key;
  return event;
}

void EchoCharacter(uint8_t code) {
  const char character = static_cast<char>(code);
  WriteConsole(&character, 1);
}

void HoldBreak() {
  AcquireSRWLockExclusive(&breakLock);
  // The break's end is under way on the handler's thread.
  if (breakEnding) {
    ReleaseSRWLockExclusive(&breakLock);
    Sleep(INFINITE);
  }
  breakHeld = true;
  ReleaseSRWLockExclusive(&breakLock);
}

bool ReleaseBreak() {
  AcquireSRWLockExclusive(&breakLock);
  breakHeld = false;
  const bool noted = TakeNotedBreak();
  ReleaseSRWLockExclusive(&breakLock);
  return noted;
}

uint8_t MachineByte() { return kFiveMhzMachineByte; }

namespace {

constexpr uint8_t kCannotWorkExitCode = 1;
constexpr uint16_t kWordsSize = 512;

// After a run-time error's line, the system's own words for the failure
// behind it, on standard error; then the output left under its side name,
// if one is.
void TellSystemError(uint8_t exitCode) {
  DWORD error = 0;
  if (exitCode == 0 || exitCode == kCannotWorkExitCode || exitCode == kBreakExitCode) return;
  const HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (SystemErrorBehind(exitCode, &error)) {
    char words[kWordsSize];
    ErrorWords(error, words, sizeof(words));
    WriteHostText(stream, "baudlift: ", false);
    WriteHostText(stream, HostText(HostLine::kSystemError), false);
    WriteHostText(stream, words, false);
    WriteHostText(stream, "\n", false);
  }
  if (const char* left = LeftUnderSideName()) {
    WriteHostText(stream, "baudlift: ", false);
    WriteHostText(stream, left, false);
    WriteHostText(stream, HostText(HostLine::kLeftIncomplete), false);
    WriteHostText(stream, "\n", false);
  }
}

// A console of the program's own (a double-click, a drop onto it) closes
// with the program: the last screen waits for a key.
void WaitInAConsoleOfItsOwn() {
  DWORD processes[2];
  DWORD mode = 0;
  if (win32Calls.GetConsoleProcessList(processes, 2) != 1) return;
  if (!win32Calls.GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) return;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!win32Calls.GetConsoleMode(output, &mode)) return;
  WriteHostText(output, HostText(HostLine::kPressAKeyToClose), false);
  uint8_t code = 0;
  while (PollKey(&code) == KeyEvent::kNone) {
  }
}

}  // namespace

void EndProgram(uint8_t exitCode) {
  TellSystemError(exitCode);
  WaitInAConsoleOfItsOwn();
  RestoreConsole();
  EndNow(exitCode);
}

}  // namespace platform

/*
 * Runs the program against a machine held in memory, so that a test can set up files and keys,
 * make a chosen call fail and look at what is left. All state sits in one global World and a table
 * of open handles. Most platform calls first go through NextFault, which counts them and picks the
 * fault due, so a fault is placed by the kind of call and its number. RunProgram enters the
 * program through CatchExit, and EndProgram jumps back there with the exit code. Files, handles
 * and call counts outlive a run until ResetWorld clears them.
 */
#include "support/platform_double.h"

#include <setjmp.h>
#include <strings.h>

#include "platform/common/command_tail.h"
#include "platform/common/side_name.h"
#include "platform/platform.h"

namespace testdouble {
namespace {

World world;
// Holds a valid target only while CatchExit is on the stack, which exitArmed tracks. There is one
// buffer, so calls of CatchExit cannot be nested.
jmp_buf exitJump;
bool exitArmed = false;

struct OpenFile {
  std::string name;
  uint32_t position = 0;
  bool open = false;
  // For the file CreateFile made: the file it replaces at its close, or
  // empty; and whether it has taken that file's place.
  std::string replaces;
  // `created` is what lets DiscardFile accept the handle. `placed` tells it that the new bytes
  // already stand under the final name and must not be removed.
  bool created = false;
  bool placed = false;
};
// A handle is an index into this table. Closed entries stay and are not reused, so a stale handle
// is recognised as closed instead of reaching another file.
std::vector<OpenFile> handles;

constexpr uint8_t kBreakExitCode = 255;

// Counts the call and finds the fault meant for it. A break due on entry is
// noted when held, handed to the key wait, which reports it, and ends the
// program at once anywhere else.
const Fault* NextFault(Call call) {
  // Counted before comparing, so `nth` starts at 1. With nth 3 a plain fault hits the third call
  // only, a persistent one the third and all later ones.
  const int n = ++world.callCount[static_cast<int>(call)];
  world.sequence.push_back(call);
  const Fault* found = nullptr;
  // The loop does not stop at the first match: a break and a failure may be due on the same call,
  // and both must take effect. Of several failures the last in the list wins.
  for (const Fault& fault : world.faults) {
    if (fault.call != call || !(fault.nth == n || (fault.persistent && fault.nth < n))) continue;
    if (!fault.breakBefore) {
      found = &fault;
    } else if (world.breakHeld) {
      // The call itself goes on as if nothing had come; the note is picked up later by PollKey or
      // ReleaseBreak.
      world.breakNoted = true;
    } else if (call != Call::Key) {
      // Does not return, so the call that the break preceded has no effect on the files.
      platform::EndProgram(kBreakExitCode);
    } else {
      found = &fault;
    }
  }
  return found;
}

// Gives null for a handle out of range or closed, and also when no file has the recorded name any
// more, as after renaming or deleting an open file.
File* FileOf(platform::FileHandle handle) {
  if (handle >= handles.size() || !handles[handle].open) return nullptr;
  return FindFile(handles[handle].name);
}

platform::FileHandle NewHandle(const std::string& name) {
  OpenFile file;
  file.name = name;
  file.open = true;
  handles.push_back(file);
  return static_cast<platform::FileHandle>(handles.size() - 1);
}

// A negative moveLimit means no limit. For a count of 512, a limit of 100 gives 100, a limit of 0
// moves nothing, and one of 600 leaves 512.
uint16_t Limit(const Fault* fault, uint16_t count) {
  if (fault != nullptr && fault->moveLimit >= 0 && fault->moveLimit < count) {
    return static_cast<uint16_t>(fault->moveLimit);
  }
  return count;
}

}  // namespace

World& TheWorld() { return world; }

void ResetWorld() {
  world = World();
  handles.clear();
}

// Ignores letter case, as DOS does. The pointer leads into world.files and is good only until a
// file is added or erased.
File* FindFile(const std::string& name) {
  for (File& file : world.files) {
    if (strcasecmp(file.name.c_str(), name.c_str()) == 0) return &file;
  }
  return nullptr;
}

void PutFile(const std::string& name, std::vector<uint8_t> bytes, uint32_t stamp, bool readOnly) {
  world.files.push_back(File{name, std::move(bytes), stamp, readOnly});
}

// Returns the exit code, or -1 when `body` returns without calling EndProgram. The code travels
// one higher, because longjmp turns a 0 into 1: exit 0 arrives as 1 and 255 as 256.
int CatchExit(void (*body)()) {
  const int jumped = setjmp(exitJump);
  if (jumped != 0) {
    exitArmed = false;
    return jumped - 1;
  }
  exitArmed = true;
  body();
  exitArmed = false;
  return -1;
}

void SetCommandTail(const std::string& commandTail) {
  platform::TakeCommandTail(commandTail.data(), static_cast<uint16_t>(commandTail.size()));
}

// Clears only the console. A second run sees the files the first one left, and its calls are
// numbered on from there unless ResetWorld comes between.
RunResult RunProgram(const std::string& commandTail) {
  SetCommandTail(commandTail);
  world.console.clear();
  const int code = CatchExit([] { program::ProgramMain(); });
  return RunResult{world.console, code};
}

}  // namespace testdouble

namespace platform {

using testdouble::Call;
using testdouble::File;
using testdouble::NextFault;
using testdouble::world;

uint16_t OpenExistingFile(const char* name, FileHandle* handle) {
  // Logged before the fault is looked up, so world.calls also lists attempts that failed.
  world.calls.push_back(std::string("open ") + name);
  if (const auto* fault = NextFault(Call::Open)) return fault->code;
  File* file = testdouble::FindFile(name);
  if (file == nullptr) return platform::kErrorFileNotFound;
  if (file->readOnly) return platform::kErrorAccessDenied;
  *handle = testdouble::NewHandle(file->name);
  return 0;
}

// An existing file is not emptied. The new bytes go to a side name, and CloseFile puts them in the
// old file's place, so a run that fails before that leaves the old contents whole.
uint16_t CreateFile(const char* name, FileHandle* handle) {
  world.calls.push_back(std::string("create ") + name);
  if (const auto* fault = NextFault(Call::Create)) return fault->code;
  const File* existing = testdouble::FindFile(name);
  if (existing != nullptr && existing->readOnly) return platform::kErrorAccessDenied;
  std::string written = name;
  std::string replaces;
  if (existing != nullptr) {
    // Copied now because PutFile below may move world.files and leave `existing` dangling.
    replaces = existing->name;
    char side[kSideNameSize];
    for (uint8_t attempt = 0; attempt < kSideNameTries; ++attempt) {
      MakeSideName(name, attempt, side);
      if (testdouble::FindFile(side) == nullptr) break;
    }
    written = side;
  }
  testdouble::PutFile(written, {}, testdouble::kSystemNowStamp);
  *handle = testdouble::NewHandle(written);
  testdouble::OpenFile& made = testdouble::handles[*handle];
  made.created = true;
  made.replaces = replaces;
  return 0;
}

uint16_t ReadFile(FileHandle handle, uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  const auto* fault = NextFault(Call::Read);
  // A fault with code 0 is no error but a short transfer: the call succeeds and moves at most
  // moveLimit bytes.
  if (fault != nullptr && fault->code != 0) return fault->code;
  File* file = testdouble::FileOf(handle);
  if (file == nullptr) return platform::kErrorInvalidHandle;
  uint32_t& position = testdouble::handles[handle].position;
  uint16_t n = testdouble::Limit(fault, count);
  // Cuts the read at the end of the file: from position 32 of 40 bytes, a request for 16 gets 8.
  // At or past the end it gets 0 and still succeeds.
  if (position + n > file->bytes.size()) {
    n = static_cast<uint16_t>(file->bytes.size() > position ? file->bytes.size() - position : 0);
  }
  if (n != 0) __builtin_memcpy(buffer, file->bytes.data() + position, n);
  position += n;
  *moved = n;
  return 0;
}

uint16_t WriteFile(FileHandle handle, const uint8_t* buffer, uint16_t count, uint16_t* moved) {
  *moved = 0;
  const auto* fault = NextFault(Call::Write);
  if (fault != nullptr && fault->code != 0) return fault->code;
  File* file = testdouble::FileOf(handle);
  if (file == nullptr) return platform::kErrorInvalidHandle;
  uint32_t& position = testdouble::handles[handle].position;
  const uint16_t n = testdouble::Limit(fault, count);
  // Writing past the end fills the gap with zeros, which is why SeekFile need not check its
  // position against the length.
  if (file->bytes.size() < position + n) file->bytes.resize(position + n);
  if (n != 0) __builtin_memcpy(file->bytes.data() + position, buffer, n);
  position += n;
  // Each write resets the stamp, so a stamp set by WriteFileStamp lasts only if it is set after
  // the last write.
  file->stamp = testdouble::kSystemNowStamp;
  *moved = n;
  return 0;
}

uint16_t SeekFile(FileHandle handle, uint32_t position) {
  if (const auto* fault = NextFault(Call::Seek)) return fault->code;
  if (testdouble::FileOf(handle) == nullptr) return platform::kErrorInvalidHandle;
  testdouble::handles[handle].position = position;
  return 0;
}

uint16_t GetFileLength(FileHandle handle, uint64_t* length) {
  if (const auto* fault = NextFault(Call::Length)) return fault->code;
  File* file = testdouble::FileOf(handle);
  if (file == nullptr) return platform::kErrorInvalidHandle;
  *length = file->bytes.size();
  return 0;
}

uint16_t CloseFile(FileHandle handle) {
  if (const auto* fault = NextFault(Call::Close)) {
    // A failed close still uses up the handle, but the replacement below is not done: the old file
    // keeps its bytes and the side file stays until DiscardFile removes it.
    if (handle < testdouble::handles.size()) testdouble::handles[handle].open = false;
    return fault->code;
  }
  if (testdouble::FileOf(handle) == nullptr) return platform::kErrorInvalidHandle;
  testdouble::OpenFile& closed = testdouble::handles[handle];
  closed.open = false;
  if (closed.created && !closed.replaces.empty()) {
    File* written = testdouble::FindFile(closed.name);
    File* old = testdouble::FindFile(closed.replaces);
    if (old != nullptr && old != written) {
      // The bytes move into the old entry, which keeps its name as spelled. The side entry is
      // erased last, since erasing invalidates both pointers.
      old->bytes = std::move(written->bytes);
      old->stamp = written->stamp;
      world.files.erase(world.files.begin() + (written - world.files.data()));
    }
    closed.name = closed.replaces;
    closed.placed = true;
  }
  return 0;
}

uint16_t DiscardFile(FileHandle handle) {
  world.calls.push_back("discard");
  if (handle >= testdouble::handles.size() || !testdouble::handles[handle].created)
    return platform::kErrorInvalidHandle;
  testdouble::OpenFile& made = testdouble::handles[handle];
  // Closed before the fault is looked up, so the handle is gone even when the removal fails. An
  // already closed handle is accepted too.
  made.open = false;
  if (const auto* fault = NextFault(Call::Discard)) return fault->code;
  if (made.placed) return 0;
  for (auto it = world.files.begin(); it != world.files.end(); ++it) {
    if (it->name == made.name) {
      world.files.erase(it);
      return 0;
    }
  }
  return platform::kErrorFileNotFound;
}

uint16_t RenameFile(const char* from, const char* to) {
  world.calls.push_back(std::string("rename ") + from + " " + to);
  if (const auto* fault = NextFault(Call::Rename)) return fault->code;
  File* file = testdouble::FindFile(from);
  if (file == nullptr) return platform::kErrorFileNotFound;
  if (testdouble::FindFile(to) != nullptr) return platform::kErrorAccessDenied;
  // Recorded only after every check has passed, so UndoLastRename always refers to the last rename
  // that took effect.
  world.lastRenameFrom = file->name;
  world.lastRenameTo = to;
  file->name = to;
  return 0;
}

uint16_t UndoLastRename() {
  world.calls.push_back("undo " + world.lastRenameTo + " " + world.lastRenameFrom);
  if (const auto* fault = NextFault(Call::UndoRename)) return fault->code;
  File* file = testdouble::FindFile(world.lastRenameTo);
  if (file == nullptr) return platform::kErrorFileNotFound;
  for (const File& other : world.files) {
    if (other.name == world.lastRenameFrom) return platform::kErrorAccessDenied;
  }
  file->name = world.lastRenameFrom;
  return 0;
}

bool FileExists(const char* name) {
  // There is no error code to return, so a failing check looks to the program like a free name.
  if (NextFault(Call::Exists) != nullptr) return false;
  return testdouble::FindFile(name) != nullptr;
}

uint16_t DeleteFile(const char* name) {
  world.calls.push_back(std::string("delete ") + name);
  if (const auto* fault = NextFault(Call::Delete)) return fault->code;
  for (auto it = world.files.begin(); it != world.files.end(); ++it) {
    if (strcasecmp(it->name.c_str(), name) == 0) {
      world.files.erase(it);
      return 0;
    }
  }
  return platform::kErrorFileNotFound;
}

uint16_t ReadFileStamp(FileHandle handle, uint32_t* stamp) {
  if (const auto* fault = NextFault(Call::GetStamp)) return fault->code;
  File* file = testdouble::FileOf(handle);
  if (file == nullptr) return platform::kErrorInvalidHandle;
  *stamp = file->stamp;
  return 0;
}

uint16_t WriteFileStamp(FileHandle handle, uint32_t stamp) {
  if (const auto* fault = NextFault(Call::SetStamp)) return fault->code;
  File* file = testdouble::FileOf(handle);
  if (file == nullptr) return platform::kErrorInvalidHandle;
  file->stamp = stamp;
  return 0;
}

uint16_t GetFreeDiskSpace(uint64_t* bytes) {
  // Does not go through NextFault: the failure is set in the World and holds for every call, and
  // the call is not counted.
  if (world.freeSpaceCode != 0) return world.freeSpaceCode;
  *bytes = world.freeSpace;
  return 0;
}

uint16_t WriteConsole(const char* text, uint16_t length) {
  if (const auto* fault = NextFault(Call::Console)) return fault->code;
  world.console.append(text, length);
  return 0;
}

KeyEvent PollKey(uint8_t* code) {
  if (const auto* fault = NextFault(Call::Key)) {
    // Reached only without a hold. Under a hold NextFault notes the break and returns no fault,
    // and the check below reports it in this same poll.
    if (fault->breakBefore) return KeyEvent::kBreak;
    return KeyEvent::kNone;
  }
  // A break noted by the hold in force, before this poll or on its entry.
  if (world.breakHeld && world.breakNoted) {
    // Cleared on delivery, so that ReleaseBreak does not report the same break a second time.
    world.breakNoted = false;
    return KeyEvent::kBreak;
  }
  const KeyEvent key = world.keysFromConsole ? KeyEvent::kConsoleKey : KeyEvent::kRedirectedKey;
  // Used-up input reads as code 0 from a redirected source, even when keysFromConsole is set.
  if (world.keys.empty()) {
    *code = 0;
    return KeyEvent::kRedirectedKey;
  }
  *code = static_cast<uint8_t>(world.keys[0]);
  world.keys.erase(0, 1);
  return key;
}

// Goes straight to the console text, so console faults neither count nor stop an echo.
void EchoCharacter(uint8_t code) { world.console.push_back(static_cast<char>(code)); }

void HoldBreak() { world.breakHeld = true; }

bool ReleaseBreak() {
  world.breakHeld = false;
  const bool noted = world.breakNoted;
  world.breakNoted = false;
  return noted;
}

uint8_t MachineByte() { return world.machineByte; }

// Jumps back into CatchExit, skipping every destructor in between.
void EndProgram(uint8_t exitCode) {
  // Without CatchExit on the stack the jump would land in a frame that is gone; stopping here
  // shows the mistake where it happens.
  if (!testdouble::exitArmed) __builtin_trap();
  longjmp(testdouble::exitJump, exitCode + 1);
}

}  // namespace platform

// An in-memory stand-in for the platform: a directory of files matched by
// name without regard to case, a captured console, a scripted key, a chosen
// machine byte and free space, and a fault that can be injected into any
// numbered call of any service.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace testdouble {

enum class Call {
  Open,
  Create,
  Read,
  Write,
  Seek,
  Length,
  Close,
  Rename,
  UndoRename,
  Delete,
  Exists,
  GetStamp,
  SetStamp,
  Console,
  Key,
  kCount
};

struct File {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t stamp = 0;
  bool readOnly = false;
};

struct Fault {
  Call call;
  int nth;                  // which call of that service, from 1
  uint16_t code;            // error code reported, 0 for none
  int32_t moveLimit = -1;   // for reads and writes: bytes moved at most, -1 for all
  bool persistent = false;  // every call from the nth on fails alike
  // Instead of failing: Ctrl-C arrives on entry to the call. Outside a held
  // stretch it ends the program with 255 at once, as the platforms do.
  bool breakBefore = false;
};

// What a write leaves as the stamp before any stamp is set.
constexpr uint32_t kSystemNowStamp = (46u << 25) | (12u << 21) | (20u << 16) | (9u << 11);

struct World {
  std::vector<File> files;
  std::string keys;              // one byte per poll; empty means the end of input
  bool keysFromConsole = false;  // typed at the console rather than redirected
  uint8_t machineByte = 0x24;
  uint16_t freeSpaceCode = 0;  // what the free-space query reports
  uint64_t freeSpace = 1'000'000;
  std::vector<Fault> faults;
  std::string console;
  std::vector<std::string> calls;  // a log of file calls, for order checks
  int callCount[static_cast<int>(Call::kCount)] = {};
  std::vector<Call> sequence;  // every counted call, in order
  bool breakHeld = false;      // between HoldBreak and ReleaseBreak
  bool breakNoted = false;     // a break came while held
  std::string lastRenameFrom, lastRenameTo;
};

World& TheWorld();
void ResetWorld();

File* FindFile(const std::string& name);
void PutFile(const std::string& name, std::vector<uint8_t> bytes, uint32_t stamp = 0,
             bool readOnly = false);

struct RunResult {
  std::string console;
  int exitCode;
};

// Hands the program a command tail, as DOS would.
void SetCommandTail(const std::string& commandTail);

// Runs the whole program against the world as it stands.
RunResult RunProgram(const std::string& commandTail);

// Runs `body` with the program's exits caught; the exit code, or -1 when the
// body returned. The program's end is a longjmp back here: the destructors of
// whatever `body` had on its stack do not run, so a body holds nothing that
// needs one (the core holds none).
int CatchExit(void (*body)());

}  // namespace testdouble

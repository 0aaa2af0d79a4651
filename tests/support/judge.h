// The one judge of what every run must leave, whatever went wrong in it:
// the driver is never lost, a file that was there before keeps its bytes
// unless the run's own output replaced it, no file is left that looks
// complete and is not,
// and the way the run ended is one its faults explain. Every sweep of every
// runner (the test double, the host program with its call table or under
// strace, the Windows layer, the DOS program on FreeDOS, the disk image cut
// after any write) describes its run as a Record and takes the violations
// back; what to do with them is the caller's (only the fuzz wrapper aborts).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

struct File {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t stamp = 0;  // DOS packed date and time; 0 throughout where a runner reads none
};
using Files = std::vector<File>;

// Files of a runner that reads contents only, by name.
Files FromContents(const std::map<std::string, std::string>& contents);

// Where a break or termination signal came: before the stretch that holds
// it, or from that stretch on; unknown where the runner cannot tell.
enum class Stage { kUnknown, kBeforeHold, kFromHold };

// What was done to the run: only what came, not what was merely planned.
struct Faults {
  // A call failed or moved less than asked.
  bool failed = false;
  // The DOS numbers the failure may end the run with; empty: any.
  std::set<int> numbers;
  // Ctrl-C or Ctrl-Break was delivered.
  bool breakCame = false;
  // A termination signal delivered (host), 0 for none.
  int signal = 0;
  Stage stage = Stage::kUnknown;
  // A console write failed: its line is cut, the cursor may stay hidden.
  bool consoleFailed = false;
  // Every console write from some point on failed: no error line either.
  bool consoleLost = false;
  // A call of the key wait failed: a read is the end of input, and the
  // key's echo is not checked.
  bool keyWaitFailed = false;
  // Setting a stamp failed, which the program does not report.
  bool stampFailed = false;
  // Removing a file failed: an empty file may stay.
  bool removalFailed = false;
  // The runner sets removalFailed whenever a removal failed, so a file
  // named incomplete that is the run's whole output is a fault of its own.
  bool removalsKnown = false;
  // The machine stopped: no transcript, no exit code; an empty file may stay.
  bool powerCut = false;
};

struct Record {
  char mode = 0;  // the main option, upper case: P, N, R, B, O, or 0
  Files before;
  // The same run without faults.
  Files done;
  std::string doneTranscript;
  int doneExit = 0;
  // This run.
  Files after;
  std::string transcript;
  int exitCode = 0;
  int signal = 0;  // the signal that ended it (host), 0 for none
  Faults faults;
};

// Every way the run broke the promise; empty when it kept it.
std::vector<std::string> Violations(const Record& record);

// A power cut between the two renames of a pair: the driver whole under its
// second name and no COMM.DRV. Allowed, and counted apart by the sweeps.
bool BetweenTheRenames(const Record& record);

// The line that ends at `*end` (just past its "\r\n", or the console's end),
// without its line end; `*end` moves to that line's start. The console is
// never searched backwards for a text: under the fuzzer that compares at
// every position, each compare a callback.
std::string_view LineBefore(std::string_view console, size_t* end);

// The last line of a transcript, without its line end.
std::string_view LastLine(std::string_view console);

// "Runtime error NNN at ..." with `code` as NNN in the last line or in the
// one before a note line; after a console write that failed it follows the
// part of that write's line that came out.
bool RunTimeErrorReported(std::string_view console, int code);

// A transcript with its free-space figure left out, as the judge compares
// transcripts: the figure is the disk's, which another run may find
// otherwise.
std::string WithoutFreeSpace(std::string transcript);

// One of the lines with which the program refuses its work (exit code 1).
bool RefusalLine(std::string_view line);

// The name the driver as found keeps after a complete run of main option
// `mode` that swaps files; nullptr for the options that rename nothing.
const char* BackupName(char mode);

}  // namespace judge

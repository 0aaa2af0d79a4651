// Whole runs of the program on the real Windows layer, in the current
// folder, with one of its calls failing: every entry of the call table in
// turn, the Nth of its kind for every N the run reaches, with a write fault
// (alone, with every removal of a file failing too, and from the Nth call
// on), a general failure from the Nth call on, a full disk for writes, and
// Ctrl-C on entry to the call instead. After each run only what must hold
// is checked, by the judge (judge.h) against the same run without faults.
#include <stdio.h>

#include <cctype>

#include "platform/platform.h"
#include "support/fixture_builder.h"
#include "support/judge.h"
#include "win32_check.h"

namespace {

using wincheck::Injection;

struct Mode {
  const char* option;
  fixture::Image driver;
  // The backup a patch leaves, there before the run: the output is written
  // over it.
  bool backup = false;
};

constexpr char kBackup[] = "COMM_ORG.DRV";

std::map<std::string, std::string> Before(const Mode& mode) {
  std::map<std::string, std::string> files = {
      {"COMM.DRV", std::string(mode.driver.begin(), mode.driver.end())}};
  if (mode.backup) {
    const fixture::Image original = fixture::Unpatched(fixture::kV3);
    files[kBackup] = std::string(original.begin(), original.end());
  }
  return files;
}

struct Fault {
  DWORD error;
  bool persistent;
  uint16_t number;  // the DOS number the run must end with
};

constexpr int kBreakExit = 255;
// 1993-03-13 16:30:00 UTC, in the 100 ns steps since 1601 of a file time.
constexpr ULONGLONG kFoundTime = (731'514'600ull + 11'644'473'600ull) * 10'000'000ull;

std::map<std::string, std::string> Run(const Mode& mode, const Injection& fault,
                                       wincheck::RunResult* result) {
  wincheck::ClearFolder();
  for (const auto& [name, bytes] : Before(mode)) wincheck::Make(name, bytes);
  const HANDLE driver =
      ::CreateFileW(L"COMM.DRV", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME found;
  found.dwLowDateTime = static_cast<DWORD>(kFoundTime);
  found.dwHighDateTime = static_cast<DWORD>(kFoundTime >> 32);
  ::SetFileTime(driver, nullptr, nullptr, &found);
  ::CloseHandle(driver);
  wincheck::Inject(fault);
  *result = wincheck::RunProgram({mode.option});
  return wincheck::Files();
}

// What went wrong in `run`, against the clean run: a failure that must end
// it with `number`, or with kBreakExit a break.
std::vector<std::string> Violations(const Mode& mode,
                                    const std::map<std::string, std::string>& clean,
                                    const wincheck::RunResult& cleanRun,
                                    const std::map<std::string, std::string>& files,
                                    const wincheck::RunResult& run, int number,
                                    const Injection& injection, bool writeFailed) {
  judge::Record record;
  record.mode = static_cast<char>(std::toupper(static_cast<unsigned char>(mode.option[1])));
  record.before = judge::FromContents(Before(mode));
  record.done = judge::FromContents(clean);
  record.doneTranscript = cleanRun.output;
  record.doneExit = cleanRun.exitCode;
  record.after = judge::FromContents(files);
  record.transcript = run.output;
  record.exitCode = run.exitCode;
  judge::Faults& came = record.faults;
  if (number == kBreakExit) {
    came.breakCame = true;
  } else {
    came.failed = true;
    came.numbers = {number};
    // The console's writes are the table's WriteFile too.
    came.consoleFailed = writeFailed;
    came.consoleLost = writeFailed && injection.persistent;
    // A create that fails after making its file, and then cannot remove it,
    // leaves it empty: nothing that looks like a driver.
    came.removalFailed = injection.alsoCall >= 0;
    came.removalsKnown = true;
  }
  return judge::Violations(record);
}

struct Tally {
  int runs = 0;
  int violations = 0;
};

void Sweep(const Mode& mode, Tally* tally) {
  wincheck::RunResult cleanRun;
  const auto clean = Run(mode, {}, &cleanRun);
  if (cleanRun.exitCode != 0) {
    wincheck::Fail(__FILE__, __LINE__,
                   std::string(mode.option) + " clean run: exit " +
                       std::to_string(cleanRun.exitCode) + "\n" + cleanRun.output);
    return;
  }
  int counts[platform::kWin32CallCount];
  for (int i = 0; i < platform::kWin32CallCount; ++i) counts[i] = wincheck::CallCounts()[i];
  const int exitCall = wincheck::CallIndex("TerminateProcess");
  const int writeCall = wincheck::CallIndex("WriteFile");
  const int deleteCall = wincheck::CallIndex("DeleteFileW");
  for (int call = 0; call < platform::kWin32CallCount; ++call) {
    if (call == exitCall) continue;
    for (int nth = 1; nth <= counts[call]; ++nth) {
      std::vector<Fault> faults = {{ERROR_WRITE_FAULT, false, platform::kErrorWriteFault},
                                   {ERROR_GEN_FAILURE, true, platform::kErrorGeneralFailure}};
      if (call == writeCall) faults.push_back({ERROR_DISK_FULL, false, platform::kErrorShortWrite});
      std::vector<Injection> injections;
      for (const Fault& fault : faults)
        injections.push_back({call, nth, fault.error, fault.persistent});
      injections.push_back({call, nth, 0, false, true});
      // The clean-up failing too: the removal of an incomplete output, and
      // the undo of a rename.
      injections.push_back({call, nth, ERROR_WRITE_FAULT, false, false, deleteCall});
      injections.push_back({call, nth, ERROR_WRITE_FAULT, true, false});
      for (const Injection& injection : injections) {
        wincheck::RunResult run;
        const auto files = Run(mode, injection, &run);
        ++tally->runs;
        if (!wincheck::Fired()) {
          wincheck::Fail(__FILE__, __LINE__,
                         std::string(platform::kWin32CallNames[call]) + " " + std::to_string(nth) +
                             " not reached");
        }
        int number = kBreakExit;
        for (const Fault& fault : faults) {
          if (!injection.breakInstead && fault.error == injection.error) number = fault.number;
        }
        const std::vector<std::string> found =
            Violations(mode, clean, cleanRun, files, run, number, injection,
                       call == writeCall && !injection.breakInstead);
        if (found.empty()) continue;
        ++tally->violations;
        std::string violation;
        for (const auto& line : found) violation += (violation.empty() ? "" : "; ") + line;
        wincheck::Fail(
            __FILE__, __LINE__,
            std::string(mode.option) + ": " + platform::kWin32CallNames[call] + " call " +
                std::to_string(nth) +
                (injection.breakInstead ? " broken"
                                        : " failing with " + std::to_string(injection.error)) +
                (injection.persistent ? " on" : "") + ": " + violation + "\n" + run.output);
      }
    }
  }
}

}  // namespace

int wmain() {
  using fixture::kV3;
  const Mode modes[] = {
      {"/P", fixture::Unpatched(kV3)},
      {"/N", fixture::Unpatched(kV3)},
      {"/R", fixture::Patched(kV3)},
      {"/B", fixture::Patched(kV3)},
      {"/O", fixture::Patched(kV3, {.oldLayout = true})},
      {"/?", fixture::Unpatched(kV3)},
      {"/R", fixture::Patched(kV3), true},
      {"/B", fixture::Patched(kV3), true},
  };
  int total = 0;
  for (const Mode& mode : modes) {
    Tally tally;
    Sweep(mode, &tally);
    total += tally.runs;
    printf("%s%s: %d runs, %d violations\n", mode.option, mode.backup ? " over the backup" : "",
           tally.runs, tally.violations);
    fflush(stdout);
  }
  wincheck::ClearFolder();
  printf("fault loop: %d runs, %d failures\n", total, wincheck::Failures());
  return wincheck::Failures() == 0 ? 0 : 1;
}

// Whole runs of the program on the real Windows layer, in the current
// folder, with one of its calls failing: every entry of the call table in
// turn, the Nth of its kind for every N the run reaches, with a write fault
// (alone, with every removal of a file failing too, and from the Nth call
// on), a general failure from the Nth call on, a full disk for writes, and
// Ctrl-C on entry to the call instead. After each run only what must hold
// is checked: COMM.DRV is never lost, no file is left that looks complete
// and is not, and the run ends normally, with one of its refusals, with the
// DOS number of the failure, or after a break with 255 and whole files.
#include <stdio.h>

#include <set>

#include "fixture_builder.h"
#include "win32_check.h"

namespace {

using wincheck::Injection;

struct Mode {
  const char* option;
  fixture::Image driver;
};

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
  wincheck::Make("COMM.DRV", std::string(mode.driver.begin(), mode.driver.end()));
  const HANDLE driver =
      ::CreateFileW(L"COMM.DRV", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME found;
  found.dwLowDateTime = static_cast<DWORD>(kFoundTime);
  found.dwHighDateTime = static_cast<DWORD>(kFoundTime >> 32);
  ::SetFileTime(driver, nullptr, nullptr, &found);
  ::CloseHandle(driver);
  wincheck::Inject(fault);
  *result = wincheck::RunProgram({mode.option});
  result->output = wincheck::WithoutFreeSpace(result->output);
  return wincheck::Files();
}

std::string LastLine(const std::string& output) {
  std::string last = output;
  if (last.size() >= 2) last.resize(last.size() - 2);
  const size_t at = last.rfind("\r\n");
  return at == std::string::npos ? last : last.substr(at + 2);
}

// Empty when what must hold after the run holds, else what went wrong.
std::string Violation(const Mode& mode, const std::map<std::string, std::string>& clean,
                      const wincheck::RunResult& cleanRun,
                      const std::map<std::string, std::string>& files,
                      const wincheck::RunResult& run, int number, bool writeFailed,
                      bool removalFailed) {
  const std::string driver(mode.driver.begin(), mode.driver.end());
  std::set<std::string> whole = {driver};
  for (const auto& [name, content] : clean) whole.insert(content);
  const std::string last = LastLine(run.output);
  std::string driverAt = "COMM.DRV";
  std::string incomplete;
  const std::string now = "COMM.DRV is now ";
  const std::string isIncomplete = " is incomplete";
  if (last.rfind(now, 0) == 0) driverAt = last.substr(now.size());
  if (last.size() > isIncomplete.size() &&
      last.compare(last.size() - isIncomplete.size(), isIncomplete.size(), isIncomplete) == 0) {
    incomplete = last.substr(0, last.size() - isIncomplete.size());
  }
  if (files.count(driverAt) == 0) return "no " + driverAt;
  if (driverAt != "COMM.DRV" && files.at(driverAt) != driver)
    return driverAt + " is not the driver";
  for (const auto& [name, content] : files) {
    if (name != "COMM.DRV" && name != "COMM_ORG.DRV" && name != "BAUDLIFT.DRV")
      return "left " + name;
    // A create that fails after making its file, and then cannot remove
    // it, leaves it empty: nothing that looks like a driver.
    const bool leftEmpty = removalFailed && content.empty();
    if (name != incomplete && whole.count(content) == 0 && !leftEmpty) {
      return name + " is incomplete";
    }
  }
  const std::map<std::string, std::string> before = {{"COMM.DRV", driver}};
  // The cursor the help prompt hides is shown again on every way out.
  const size_t hidden = run.output.rfind("\x1b[>5h");
  if (hidden != std::string::npos && run.output.find("\x1b[>5l", hidden) == std::string::npos &&
      run.exitCode != number) {
    return "the cursor is left hidden";
  }
  if (number == kBreakExit) {
    if (run.exitCode != kBreakExit)
      return "exit " + std::to_string(run.exitCode) + " after a break";
    if (files != before && files != clean)
      return "files neither as found nor complete after a break";
    return "";
  }
  if (run.exitCode == cleanRun.exitCode && run.output == cleanRun.output && files == clean)
    return "";
  const bool refusal = last.rfind("ERROR:  ", 0) == 0 || last == "Error :Not Enough Disk Space !!";
  std::map<std::string, std::string> notEmpty = files;
  if (removalFailed) std::erase_if(notEmpty, [](const auto& file) { return file.second.empty(); });
  if (run.exitCode == 1 && refusal && notEmpty == before) return "";
  if (run.exitCode != number) {
    return "exit " + std::to_string(run.exitCode) + ", not " + std::to_string(number);
  }
  char line[32];
  snprintf(line, sizeof(line), "Runtime error %03d at ", number);
  // Where the writes fail, the console cannot tell it either.
  if (run.output.find(line) == std::string::npos && !writeFailed) return "no runtime error line";
  return "";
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
      std::vector<Fault> faults = {{ERROR_WRITE_FAULT, false, 160}, {ERROR_GEN_FAILURE, true, 162}};
      if (call == writeCall) faults.push_back({ERROR_DISK_FULL, false, 101});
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
        const std::string violation =
            Violation(mode, clean, cleanRun, files, run, number,
                      call == writeCall && !injection.breakInstead, injection.alsoCall >= 0);
        if (violation.empty()) continue;
        ++tally->violations;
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
  };
  int total = 0;
  for (const Mode& mode : modes) {
    Tally tally;
    Sweep(mode, &tally);
    total += tally.runs;
    printf("%s: %d runs, %d violations\n", mode.option, tally.runs, tally.violations);
    fflush(stdout);
  }
  wincheck::ClearFolder();
  printf("fault loop: %d runs, %d failures\n", total, wincheck::Failures());
  return wincheck::Failures() == 0 ? 0 : 1;
}

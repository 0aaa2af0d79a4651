// Every whole-run scenario once more with a fault at every call of every
// service in turn: an error code, a short transfer, a persistent fault, a
// second fault at every later call, Ctrl-C on entry to the call, and Ctrl-C
// held by the file sequence followed by an error at every later call. After
// each run only what must hold is checked, not a transcript: COMM.DRV is
// never lost, no file is left that looks complete and is not, the exit code
// is one the program gives, and nothing outside the image was touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driverfile/driver_image.h"
#include "platform/platform.h"
#include "platform_double.h"
#include "run_checks.h"
#include "scenarios.h"

namespace {

using testdouble::Call;
using testdouble::Fault;
using testdouble::TheWorld;
using runchecks::BackupName;
using runchecks::LastLine;
using runchecks::RefusalLine;
using runchecks::RunTimeErrorReported;

constexpr uint16_t kInjectedCode = 31;
constexpr uint16_t kSecondCode = 29;
constexpr uint8_t kCanary = 0xA5;
constexpr int kBreakExit = 255;

enum class Kind { kError, kShort, kPersistent, kDouble, kBreak, kHeldBreakThenError, kCount };

const char* KindName(Kind kind) {
  static const char* const names[] = {"Error", "Short", "Persistent", "Double", "Break",
                                      "HeldBreakThenError"};
  return names[static_cast<int>(kind)];
}

using Files = std::map<std::string, testdouble::File>;

Files Snapshot() {
  Files files;
  for (const auto& file : TheWorld().files) files[file.name] = file;
  return files;
}

struct Outcome {
  testdouble::RunResult result;
  Files left;
  std::vector<Call> sequence;
  bool canaryKept;
};

// A fresh world with the scenario's files, after its runs before run `r`.
Files Prepare(const scenario::Scenario& s, size_t r) {
  testdouble::ResetWorld();
  for (const auto& file : s.before) testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
  for (size_t i = 0; i < r; ++i) {
    TheWorld().keys = s.runs[i].keys;
    testdouble::RunProgram(s.runs[i].commandTail);
  }
  return Snapshot();
}

// Run `r` of the scenario with `faults`, counted from that run's first call.
Outcome RunWith(const scenario::Scenario& s, size_t r, const std::vector<Fault>& faults) {
  Prepare(s, r);
  auto& world = TheWorld();
  for (auto& count : world.callCount) count = 0;
  world.sequence.clear();
  world.faults = faults;
  world.keys = s.runs[r].keys;
  std::memset(driverfile::DriverImage, kCanary, sizeof(driverfile::DriverImage));
  const testdouble::RunResult result = testdouble::RunProgram(s.runs[r].commandTail);
  Outcome outcome{result, Snapshot(), world.sequence, true};
  for (size_t i = driverfile::DriverSize; i < sizeof(driverfile::DriverImage); ++i) {
    outcome.canaryKept = outcome.canaryKept && driverfile::DriverImage[i] == kCanary;
  }
  return outcome;
}

// The position of the `n`th call of `call` in `sequence`.
size_t PositionOf(const std::vector<Call>& sequence, Call call, int n) {
  int seen = 0;
  for (size_t i = 0; i < sequence.size(); ++i) {
    if (sequence[i] == call && ++seen == n) return i;
  }
  return sequence.size();
}

// The main option of a command tail, upper case; 0 for none.
char MainOption(const std::string& tail) {
  char mode = 0;
  for (size_t i = 0; i + 1 < tail.size(); ++i) {
    const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(tail[i + 1])));
    if ((tail[i] == '/' || tail[i] == '-') && std::strchr("PNRBO", m) != nullptr) mode = m;
  }
  return mode;
}

// What one run of a scenario is judged against.
struct Check {
  Files before;
  Files after;  // as the clean run leaves them
  int cleanExit;
  char mode;    // the run's main option, upper case
};

std::vector<std::string> Violations(const Check& c, const Outcome& o,
                                    const std::vector<Fault>& faults) {
  bool breakInjected = false;
  bool consoleFaulted = false;
  bool stampKept = true;
  // The codes a run can end with: those injected, the short transfers', and
  // the double's own refusals (a name that exists, a file not there).
  std::set<int> injected = {platform::kErrorShortRead, platform::kErrorShortWrite, 2, 5, 6};
  for (const Fault& fault : faults) {
    breakInjected = breakInjected || fault.breakBefore;
    consoleFaulted = consoleFaulted || (fault.call == Call::Console && !fault.breakBefore);
    if (fault.code != 0) injected.insert(fault.code);
    stampKept = stampKept && !(fault.call == Call::SetStamp && !fault.breakBefore);
  }
  std::vector<std::string> found;
  const std::string& console = o.result.console;
  const int code = o.result.exitCode;
  const std::string last(LastLine(console));
  // COMM.DRV as before, or as the complete run leaves it with the old one
  // under its backup name.
  const auto was = c.before.find("COMM.DRV");
  const auto now = o.left.find("COMM.DRV");
  if (was != c.before.end()) {
    const bool same = now != o.left.end() && now->second.bytes == was->second.bytes;
    const auto done = c.after.find("COMM.DRV");
    bool swapped = false;
    if (now != o.left.end() && done != c.after.end() && now->second.bytes == done->second.bytes) {
      const char* backup = BackupName(c.mode);
      const auto kept = backup == nullptr ? o.left.end() : o.left.find(backup);
      swapped = kept != o.left.end() && kept->second.bytes == was->second.bytes;
    }
    // Where a failed undo leaves the driver under another name, the last
    // line says which.
    bool told = false;
    for (const auto& [name, file] : o.left) {
      told = told || (file.bytes == was->second.bytes && last == "COMM.DRV is now " + name);
    }
    if (!same && !swapped && !told) found.push_back("COMM.DRV lost or changed");
  } else if (now != o.left.end()) {
    found.push_back("a COMM.DRV appeared");
  }
  // Every file left is whole: contents that some file had before or after
  // the clean run, unless the last line names it as incomplete.
  // Their stamps too, unless setting one was made to fail, which the
  // program does not report.
  std::set<std::pair<fixture::Image, uint32_t>> whole;
  for (const Files* files : {&c.before, &c.after}) {
    for (const auto& [name, file] : *files) whole.insert({file.bytes, stampKept ? file.stamp : 0});
  }
  for (const auto& [name, file] : o.left) {
    if (whole.count({file.bytes, stampKept ? file.stamp : 0}) != 0) continue;
    if (last == name + " is incomplete") continue;
    found.push_back(name + " is left incomplete without a word");
  }
  // The exit code is one the program gives.
  const bool normal = code == c.cleanExit;
  const bool refused = code == 1 && RefusalLine(last);
  const bool broken = code == kBreakExit && breakInjected;
  // A console that fails cannot show the error line.
  const bool runTimeError = injected.count(code) != 0 &&
                            (consoleFaulted || RunTimeErrorReported(console, code));
  if (!normal && !refused && !broken && !runTimeError) {
    found.push_back("exit code " + std::to_string(code) + " after: " + last);
  }
  if (code == kBreakExit && !breakInjected) found.push_back("255 without a break");
  if (!o.canaryKept) found.push_back("a byte past the image was written");
  return found;
}

// The same transcript, exit code and files.
bool SameEnd(const Outcome& a, const Outcome& b) {
  if (a.result.console != b.result.console || a.result.exitCode != b.result.exitCode) return false;
  if (a.left.size() != b.left.size()) return false;
  for (const auto& [name, file] : a.left) {
    const auto other = b.left.find(name);
    if (other == b.left.end() || other->second.bytes != file.bytes || other->second.stamp != file.stamp) {
      return false;
    }
  }
  return true;
}

struct Param {
  size_t scenario;
  Kind kind;
};

class FaultLoop : public testing::TestWithParam<Param> {};

TEST_P(FaultLoop, NothingIsLost) {
  const auto& s = scenario::All()[GetParam().scenario];
  const Kind kind = GetParam().kind;
  int runs = 0;
  int violations = 0;
  for (size_t r = 0; r < s.runs.size(); ++r) {
    const Files before = Prepare(s, r);
    const Outcome clean = RunWith(s, r, {});
    const Check check{before, clean.left, clean.result.exitCode,
                      MainOption(s.runs[r].commandTail)};
    auto judge = [&](const std::vector<Fault>& faults, const std::string& what,
                     const std::function<std::string(const Outcome&)>& more = nullptr) {
      const bool breakInjected = faults.size() == 1 && faults[0].breakBefore;
      const Outcome o = RunWith(s, r, faults);
      std::vector<std::string> found = Violations(check, o, faults);
      if (more) {
        const std::string also = more(o);
        if (!also.empty()) found.push_back(also);
      }
      // Ctrl-C ends the run with 255 whenever it comes: at once, at the key
      // wait, or once the held file sequence is complete.
      if (breakInjected && o.result.exitCode != kBreakExit) found.push_back("a break was lost");
      ++runs;
      for (const auto& v : found) {
        ++violations;
        ADD_FAILURE() << s.runs[r].commandTail << ", " << what << ": " << v << "\n"
                      << o.result.console;
      }
    };

    std::map<Call, int> counts;
    for (Call call : clean.sequence) ++counts[call];
    for (const auto& [call, count] : counts) {
      // A poll that finds no key is no fault: only a break is injected there.
      if (call == Call::Key && kind != Kind::kBreak) continue;
      for (int n = 1; n <= count; ++n) {
        const std::string what = std::string(KindName(kind)) + " at call " + std::to_string(n) +
                                 " of service " + std::to_string(static_cast<int>(call));
        const Fault error{call, n, kInjectedCode};
        switch (kind) {
          case Kind::kError:
            judge({error}, what);
            break;
          case Kind::kShort:
            if (call != Call::Read && call != Call::Write) break;
            judge({{call, n, 0, 0}}, what + " (nothing moved)");
            judge({{call, n, 0, 100}}, what + " (100 bytes)");
            break;
          case Kind::kPersistent:
            judge({{call, n, kInjectedCode, -1, true}}, what);
            break;
          case Kind::kDouble: {
            const Outcome o = RunWith(s, r, {error});
            std::map<Call, int> seen;
            const size_t firstAt = PositionOf(o.sequence, call, n);
            for (size_t i = 0; i < o.sequence.size(); ++i) {
              const Call later = o.sequence[i];
              const int nth = ++seen[later];
              if (i <= firstAt || later == Call::Key) continue;
              judge({error, {later, nth, kSecondCode}},
                    what + ", then call " + std::to_string(nth) + " of service " +
                        std::to_string(static_cast<int>(later)));
            }
            break;
          }
          case Kind::kBreak: {
            Fault fault{call, n, 0};
            fault.breakBefore = true;
            judge({fault}, what);
            break;
          }
          case Kind::kHeldBreakThenError: {
            // The calls after a break are those of the file sequence that
            // holds it; a failure there is told exactly as without the
            // break, and only a sequence that ends without one ends with
            // 255. A break the help's key wait takes is another course.
            Fault held{call, n, 0};
            held.breakBefore = true;
            const Outcome alone = RunWith(s, r, {held});
            if (std::find(alone.sequence.begin(), alone.sequence.end(), Call::Key) != alone.sequence.end()) break;
            std::map<Call, int> seen;
            const size_t breakAt = PositionOf(alone.sequence, call, n);
            for (size_t i = 0; i < alone.sequence.size(); ++i) {
              const Call later = alone.sequence[i];
              const int nth = ++seen[later];
              if (i <= breakAt || later == Call::Key) continue;
              const Fault error{later, nth, kInjectedCode};
              const Outcome without = RunWith(s, r, {error});
              const bool failed = without.result.exitCode != check.cleanExit;
              judge({held, error},
                    what + ", then call " + std::to_string(nth) + " of service " +
                        std::to_string(static_cast<int>(later)) + " failing",
                    [&](const Outcome& o) -> std::string {
                      if (SameEnd(o, alone)) return "";
                      if (failed && !SameEnd(o, without)) return "the failure told otherwise than without the break";
                      if (!failed && o.result.exitCode != kBreakExit) return "a held break lost";
                      return "";
                    });
            }
            break;
          }
          case Kind::kCount:
            break;
        }
      }
    }
  }
  std::printf("[ fault loop ] %s %s: %d runs, %d violations\n", s.name.c_str(), KindName(kind),
              runs, violations);
}

std::vector<Param> AllParams() {
  std::vector<Param> params;
  for (size_t i = 0; i < scenario::All().size(); ++i) {
    for (int k = 0; k < static_cast<int>(Kind::kCount); ++k) params.push_back({i, static_cast<Kind>(k)});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(All, FaultLoop, testing::ValuesIn(AllParams()), [](const auto& info) {
  return scenario::All()[info.param.scenario].name + KindName(info.param.kind);
});

}  // namespace

// Every whole-run scenario once more with a fault at every call of every
// service in turn: an error code, a short transfer, a persistent fault, a
// second fault at every later call, Ctrl-C on entry to the call, and Ctrl-C
// held by the file sequence followed by an error at every later call. After
// each run only what must hold is checked, not a transcript: the judge
// (judge.h) against the same run without faults, and that nothing outside
// the image was touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driverfile/driver_image.h"
#include "platform/platform.h"
#include "support/judge.h"
#include "support/platform_double.h"
#include "support/scenarios.h"

namespace {

using testdouble::Call;
using testdouble::Fault;
using testdouble::TheWorld;

constexpr uint16_t kInjectedCode = 31;
constexpr uint16_t kSecondCode = 29;
constexpr uint8_t kCanary = 0xA5;
constexpr int kBreakExit = 255;

enum class Kind { kError, kShort, kPersistent, kDouble, kBreak, kHeldBreakThenError, kCount };

const char* KindName(Kind kind) {
  static const char* const names[] = {"Error",  "Short", "Persistent",
                                      "Double", "Break", "HeldBreakThenError"};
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
  for (const auto& file : s.before)
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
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

// The run without faults that a run of a scenario is judged against.
struct Check {
  Files before;
  Outcome clean;
  char mode;  // the run's main option, upper case
};

judge::Files Neutral(const Files& files) {
  judge::Files neutral;
  for (const auto& [name, file] : files) neutral.push_back({name, file.bytes, file.stamp});
  return neutral;
}

std::vector<std::string> Violations(const Check& c, const Outcome& o,
                                    const std::vector<Fault>& faults) {
  judge::Record record;
  record.mode = c.mode;
  record.before = Neutral(c.before);
  record.done = Neutral(c.clean.left);
  record.doneTranscript = c.clean.result.console;
  record.doneExit = c.clean.result.exitCode;
  record.after = Neutral(o.left);
  record.transcript = o.result.console;
  record.exitCode = o.result.exitCode;
  judge::Faults& came = record.faults;
  // The codes a run can end with: those injected, the short transfers', and
  // the double's own refusals (a name that exists, a file not there, a
  // handle the failure left closed).
  came.numbers = {platform::kErrorShortRead, platform::kErrorShortWrite,
                  platform::kErrorFileNotFound, platform::kErrorAccessDenied,
                  platform::kErrorInvalidHandle};
  for (const Fault& fault : faults) {
    if (fault.breakBefore) {
      came.breakCame = true;
      continue;
    }
    came.failed = true;
    if (fault.call == Call::Console) {
      // The first console write that fails cuts its line; one that fails
      // from then on, or after another failure, can cost the error line.
      came.consoleFailed = true;
      came.consoleLost = came.consoleLost || fault.persistent || faults.size() > 1;
    }
    came.stampFailed = came.stampFailed || fault.call == Call::SetStamp;
    if (fault.code != 0) came.numbers.insert(fault.code);
  }
  std::vector<std::string> found = judge::Violations(record);
  if (!o.canaryKept) found.push_back("a byte past the image was written");
  return found;
}

// The same transcript, exit code and files.
bool SameEnd(const Outcome& a, const Outcome& b) {
  if (a.result.console != b.result.console || a.result.exitCode != b.result.exitCode) return false;
  if (a.left.size() != b.left.size()) return false;
  for (const auto& [name, file] : a.left) {
    const auto other = b.left.find(name);
    if (other == b.left.end() || other->second.bytes != file.bytes ||
        other->second.stamp != file.stamp) {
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
    const Check check{before, clean, MainOption(s.runs[r].commandTail)};
    auto judge = [&](const std::vector<Fault>& faults, const std::string& what,
                     const std::function<std::string(const Outcome&)>& more = nullptr) {
      const Outcome o = RunWith(s, r, faults);
      std::vector<std::string> found = Violations(check, o, faults);
      if (more) {
        const std::string also = more(o);
        if (!also.empty()) found.push_back(also);
      }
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
            if (std::find(alone.sequence.begin(), alone.sequence.end(), Call::Key) !=
                alone.sequence.end())
              break;
            std::map<Call, int> seen;
            const size_t breakAt = PositionOf(alone.sequence, call, n);
            for (size_t i = 0; i < alone.sequence.size(); ++i) {
              const Call later = alone.sequence[i];
              const int nth = ++seen[later];
              if (i <= breakAt || later == Call::Key) continue;
              const Fault error{later, nth, kInjectedCode};
              const Outcome without = RunWith(s, r, {error});
              const bool failed = without.result.exitCode != check.clean.result.exitCode;
              judge({held, error},
                    what + ", then call " + std::to_string(nth) + " of service " +
                        std::to_string(static_cast<int>(later)) + " failing",
                    [&](const Outcome& o) -> std::string {
                      if (SameEnd(o, alone)) return "";
                      if (failed && !SameEnd(o, without))
                        return "the failure told otherwise than without the break";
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
    for (int k = 0; k < static_cast<int>(Kind::kCount); ++k)
      params.push_back({i, static_cast<Kind>(k)});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(All, FaultLoop, testing::ValuesIn(AllParams()), [](const auto& info) {
  return scenario::All()[info.param.scenario].name + KindName(info.param.kind);
});

}  // namespace

#include "fuzz/fuzz_target.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driverfile/driver_image.h"
#include "fuzz/fuzz_image.h"
#include "platform/platform.h"
#include "support/fixture_builder.h"
#include "support/judge.h"
#include "support/platform_double.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define BAUDLIFT_POISON(a, n) ASAN_POISON_MEMORY_REGION(a, n)
#define BAUDLIFT_UNPOISON(a, n) ASAN_UNPOISON_MEMORY_REGION(a, n)
#endif
#endif
#ifndef BAUDLIFT_POISON
#define BAUDLIFT_POISON(a, n) ((void)(a), (void)(n))
#define BAUDLIFT_UNPOISON(a, n) ((void)(a), (void)(n))
#endif

namespace fuzz {
namespace {

using testdouble::Call;
using testdouble::Fault;
using testdouble::File;

constexpr const char* kCommandLines[] = {"/P",       "/N",    "/R",    "/B",    "/O",    "/P /C",
                                         "/N /F /C", "/R /C", "/B /C", "/O /C", "/P /F", "/?"};
constexpr size_t kCommandLineCount = sizeof(kCommandLines) / sizeof(*kCommandLines);
// The main option of each command line.
constexpr char kModes[] = "PNRBOPNRBOP?";

constexpr uint32_t kDriverStamp = fixture::DosStamp(1995, 7, 8, 9, 10, 12);

// Files that may be there before the run, under the two names the program
// writes; each holds its own name.
constexpr const char* kResidentNames[] = {"COMM_ORG.DRV", "BAUDLIFT.DRV"};
constexpr uint32_t kResidentStamp = fixture::DosStamp(2001, 2, 3, 4, 5, 6);

// What a fault reports: DOS errors of file and console calls (the extended
// errors 19 to 39 and 80 too: write-protected, not ready, CRC, write and read
// fault, general failure, sharing, disk full, file exists), and critical
// errors (150 plus the device error number).
constexpr uint16_t kErrorCodes[] = {platform::kErrorFileNotFound,
                                    platform::kErrorPathNotFound,
                                    platform::kErrorTooManyOpenFiles,
                                    platform::kErrorAccessDenied,
                                    platform::kErrorInvalidHandle,
                                    19,
                                    21,
                                    23,
                                    29,
                                    30,
                                    31,
                                    32,
                                    39,
                                    80,
                                    platform::kErrorWriteProtected,
                                    platform::kErrorGeneralFailure};
constexpr uint8_t kErrorCodeCount = sizeof(kErrorCodes) / sizeof(*kErrorCodes);
// A short transfer moves a multiple of this many bytes.
constexpr int32_t kShortStep = 320;

// A fault's kind, in the low two bits of its third header byte.
enum class Kind : uint8_t { kError, kShort, kPersistent, kBreak };

constexpr uint8_t kCanary = 0xA5;
constexpr auto kCanaryBlock = [] {
  std::array<uint8_t, driverfile::kDriverImageCapacity> block{};
  block.fill(kCanary);
  return block;
}();

struct Input {
  const char* commandLine;
  char mode;
  uint8_t residents;  // bit i: kResidentNames[i] is there
  Fault faults[2];
  int faultCount = 0;
  const uint8_t* driver;  // COMM.DRV's bytes, in the fuzz input
  size_t driverSize;
};

// Three header bytes: the service (one past the last means no fault), the
// call number, and the kind with its parameter above it: the error code's
// index, or for a short transfer the bytes it moves in kShortStep. The call
// number is 1 to 4 from the low two bits, or with the high bit set 1 to 64
// from the low six: a file service is called a few times, the console some
// sixty times.
void DecodeFault(const uint8_t* bytes, Input* input) {
  constexpr int kServices = static_cast<int>(Call::kCount);
  const int service = bytes[0] % (kServices + 1);
  if (service == kServices) return;
  const uint8_t parameter = static_cast<uint8_t>(bytes[2] >> 2);
  const int nth = 1 + (bytes[1] & ((bytes[1] & 0x80) != 0 ? 0x3F : 0x03));
  Fault fault{static_cast<Call>(service), nth, kErrorCodes[parameter % kErrorCodeCount]};
  switch (static_cast<Kind>(bytes[2] & 3)) {
    case Kind::kError:
      break;
    case Kind::kShort:
      // Only reads and writes move bytes; elsewhere this is a plain error.
      if (fault.call == Call::Read || fault.call == Call::Write) {
        fault.code = 0;
        fault.moveLimit = parameter * kShortStep;
      }
      break;
    case Kind::kPersistent:
      // A key that never comes is a wait without end, not a fault.
      fault.persistent = fault.call != Call::Key;
      break;
    case Kind::kBreak:
      fault.code = 0;
      fault.breakBefore = true;
      break;
  }
  input->faults[input->faultCount++] = fault;
}

Input Decode(const uint8_t* data, size_t size) {
  Input input;
  input.commandLine = kCommandLines[data[0] % kCommandLineCount];
  input.mode = kModes[data[0] % kCommandLineCount];
  input.residents = data[1] & 3;
  DecodeFault(data + 2, &input);
  DecodeFault(data + 5, &input);
  input.driver = data + kHeaderSize;
  input.driverSize = size - kHeaderSize;
  return input;
}

void SetUpWorld(const Input& input) {
  testdouble::ResetWorld();
  testdouble::PutFile("COMM.DRV",
                      std::vector<uint8_t>(input.driver, input.driver + input.driverSize),
                      kDriverStamp);
  for (int i = 0; i < 2; ++i) {
    if ((input.residents >> i & 1) == 0) continue;
    const char* name = kResidentNames[i];
    testdouble::PutFile(name, std::vector<uint8_t>(name, name + std::strlen(name)), kResidentStamp);
  }
}

// What a run left: its result, its files and how often each service was
// called.
struct Outcome {
  testdouble::RunResult result;
  std::vector<File> files;
  int callCount[static_cast<int>(Call::kCount)];
};

[[noreturn]] void Broken(const char* what, const Input& input, const Outcome& outcome) {
  std::fprintf(stderr, "fuzz invariant broken: %s\ncommand line %s, files found %d, exit code %d\n",
               what, input.commandLine, input.residents, outcome.result.exitCode);
  for (int i = 0; i < input.faultCount; ++i) {
    const Fault& f = input.faults[i];
    std::fprintf(stderr, "fault: service %d, call %d, code %d, moves %d%s%s\n",
                 static_cast<int>(f.call), f.nth, f.code, f.moveLimit,
                 f.persistent ? ", persistent" : "", f.breakBefore ? ", break before" : "");
  }
  for (const File& file : outcome.files) {
    std::fprintf(stderr, "file %s: %zu bytes, stamp %08X\n", file.name.c_str(), file.bytes.size(),
                 file.stamp);
  }
  std::fprintf(stderr, "console:\n%s\n", outcome.result.console.c_str());
  std::abort();
}

// One whole run in a fresh world; the canary past the driver is checked
// here, the poisoning catches any read or write there as it happens.
Outcome RunInWorld(const Input& input, bool withFaults) {
  SetUpWorld(input);
  if (withFaults) {
    testdouble::TheWorld().faults.assign(input.faults, input.faults + input.faultCount);
  }
  const size_t inside = std::min<size_t>(input.driverSize, driverfile::MaxDriverSize);
  uint8_t* past = driverfile::DriverImage + inside;
  const size_t pastSize = sizeof(driverfile::DriverImage) - inside;
  std::memset(past, kCanary, pastSize);
  BAUDLIFT_POISON(past, pastSize);
  Outcome outcome{testdouble::RunProgram(input.commandLine), {}, {}};
  BAUDLIFT_UNPOISON(past, pastSize);
  auto& world = testdouble::TheWorld();
  outcome.files.swap(world.files);
  std::memcpy(outcome.callCount, world.callCount, sizeof(outcome.callCount));
  if (std::memcmp(past, kCanaryBlock.data(), pastSize) != 0) {
    Broken("a byte past the image was written", input, outcome);
  }
  return outcome;
}

judge::Files Neutral(const std::vector<File>& files) {
  judge::Files neutral;
  for (const File& file : files) neutral.push_back({file.name, file.bytes, file.stamp});
  return neutral;
}

// The exit code a fault that came may end the run with.
int CodeOf(const Fault& fault) {
  if (fault.moveLimit >= 0) {
    return fault.call == Call::Read ? platform::kErrorShortRead : platform::kErrorShortWrite;
  }
  // A failed look for a name: the rename that failed because the name is
  // there gives its own code.
  if (fault.call == Call::Exists) return platform::kErrorAccessDenied;
  return fault.code;
}

// The run as the judge takes it; a run in which a fault came is compared
// with the same run without faults.
void Judge(const Input& input, const Outcome& outcome) {
  judge::Record record;
  record.mode = input.mode;
  SetUpWorld(input);
  record.before = Neutral(testdouble::TheWorld().files);
  record.after = Neutral(outcome.files);
  record.transcript = outcome.result.console;
  record.exitCode = outcome.result.exitCode;
  judge::Faults& came = record.faults;
  for (int i = 0; i < input.faultCount; ++i) {
    const Fault& fault = input.faults[i];
    if (outcome.callCount[static_cast<int>(fault.call)] < fault.nth) continue;
    if (fault.breakBefore) {
      came.breakCame = true;
      continue;
    }
    came.failed = true;
    came.numbers.insert(CodeOf(fault));
    if (fault.call == Call::Console) {
      // The first console write that fails cuts its line; one that fails
      // from then on, or after another failure, can cost the error line.
      came.consoleFailed = true;
      came.consoleLost = came.consoleLost || fault.persistent || input.faultCount > 1;
    }
    came.stampFailed = came.stampFailed || fault.call == Call::SetStamp;
    came.keyWaitFailed = came.keyWaitFailed || fault.call == Call::Key;
  }
  if (came.failed || came.breakCame) {
    const Outcome clean = RunInWorld(input, false);
    record.done = Neutral(clean.files);
    record.doneTranscript = clean.result.console;
    record.doneExit = clean.result.exitCode;
  } else {
    record.done = record.after;
    record.doneTranscript = record.transcript;
    record.doneExit = record.exitCode;
  }
  std::string found;
  for (const std::string& violation : judge::Violations(record)) {
    found += (found.empty() ? "" : "; ") + violation;
  }
  if (!found.empty()) Broken(found.c_str(), input, outcome);
}

// A fault as a seed chooses it.
struct Choice {
  Call call;
  int nth;
  Kind kind;
  uint16_t code;  // one of kErrorCodes; for a short transfer the bytes moved in kShortStep
};
constexpr Choice kNone{Call::kCount, 1, Kind::kError, 0};

}  // namespace

void RunOneInput(const uint8_t* data, size_t size) {
  if (IsImageInput(data, size)) return RunImageInput(data, size);
  if (size < kHeaderSize) return;
  const Input input = Decode(data, size);
  Judge(input, RunInWorld(input, true));
  // Every allocation of the run is freed within it, so the fuzzer sees no
  // growth to suspect of a leak.
  testdouble::ResetWorld();
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  auto faultBytes = [](const Choice& c, uint8_t* bytes) {
    uint8_t parameter = static_cast<uint8_t>(c.code);
    for (uint8_t i = 0; c.kind != Kind::kShort && c.kind != Kind::kBreak && i < kErrorCodeCount;
         ++i) {
      if (kErrorCodes[i] == c.code) parameter = i;
    }
    bytes[0] = static_cast<uint8_t>(c.call);
    bytes[1] = static_cast<uint8_t>(c.nth <= 4 ? c.nth - 1 : 0x80 | (c.nth - 1));
    bytes[2] = static_cast<uint8_t>(parameter << 2 | static_cast<uint8_t>(c.kind));
  };
  std::vector<std::vector<uint8_t>> seeds;
  auto add = [&](uint8_t selector, const fixture::Image& image, uint8_t residents = 0,
                 const Choice& first = kNone, const Choice& second = kNone) {
    std::vector<uint8_t> input(kHeaderSize);
    input[0] = selector;
    input[1] = residents;
    faultBytes(first, &input[2]);
    faultBytes(second, &input[5]);
    input.insert(input.end(), image.begin(), image.end());
    seeds.push_back(input);
  };
  for (uint8_t v = 0; v < 4; ++v) {
    const auto& layout = fixture::kKnownLayouts[v];
    add(0, fixture::Unpatched(layout));
    add(2, fixture::Patched(layout));
    add(4, fixture::Patched(layout, {.oldLayout = true}));
  }
  const auto& relocated = fixture::kRelocatedLayout;
  add(5, fixture::Unpatched(relocated));
  add(6, fixture::Unpatched(relocated));
  add(7, fixture::Patched(relocated, {.divideForm = true}));
  add(8, fixture::Patched(relocated, {.noStamp = true}));
  add(9, fixture::Patched(relocated, {.oldLayout = true}));
  add(10, fixture::Neither(relocated));
  add(1, fixture::Compressed(relocated));
  for (uint16_t small : {0, 3, 47, 48, 120}) {
    add(static_cast<uint8_t>(small % 11), fixture::Background(small, 5));
  }
  add(11, {});

  // The instants where a driver is most easily lost, for /P and for /B.
  auto addFaults = [&](uint8_t selector, const fixture::Image& image) {
    add(selector, image, 0, {Call::Write, 1, Kind::kShort, 0});
    add(selector, image, 0, {Call::Write, 1, Kind::kError, 39},
        {Call::Delete, 1, Kind::kError, platform::kErrorAccessDenied});
    add(selector, image, 0, {Call::Rename, 2, Kind::kError, platform::kErrorAccessDenied},
        {Call::UndoRename, 1, Kind::kError, 31});
    add(selector, image, 0, {Call::Rename, 1, Kind::kError, 19});
    add(selector, image, 0, {Call::Rename, 2, Kind::kBreak, 0});
    add(selector, image, 0, {Call::Create, 1, Kind::kBreak, 0});
    add(selector, image, 0, {Call::GetStamp, 1, Kind::kError, 30});
    add(selector, image, 0, {Call::Close, 3, Kind::kError, 29});
    add(selector, image, 0, {Call::SetStamp, 1, Kind::kError, platform::kErrorInvalidHandle});
    add(selector, image, 0, {Call::Console, 20, Kind::kPersistent, 29});
    add(selector, image, 3);
    add(selector, image, 3, {Call::Exists, 1, Kind::kError, platform::kErrorFileNotFound});
  };
  addFaults(0, fixture::Unpatched(fixture::kV3));
  addFaults(3, fixture::Patched(fixture::kV3));
  add(11, {}, 0, {Call::Key, 1, Kind::kBreak, 0});
  add(11, {}, 0, {Call::Console, 30, Kind::kError, 29});
  for (auto& image : ImageSeeds()) seeds.push_back(image);
  return seeds;
}

}  // namespace fuzz

/*
 * Runs the program on one fuzz input and checks the state it leaves behind. RunOneInput resets the
 * test double, puts COMM.DRV into it, surrounds the loaded image with canaries and, where
 * AddressSanitizer is on, poisoned memory, then checks canaries, exit code and files. The reset
 * has to come first, since the double's files are shared state that would otherwise carry over
 * between inputs. SeedInputs builds starting inputs in the same format, a selector byte followed
 * by the driver.
 */
#include "fuzz_target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driverfile/driver_image.h"
#include "fixture_builder.h"
#include "platform_double.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define BAUDLIFT_POISON(a, n) ASAN_POISON_MEMORY_REGION(a, n)
#define BAUDLIFT_UNPOISON(a, n) ASAN_UNPOISON_MEMORY_REGION(a, n)
#endif
#endif
#ifndef BAUDLIFT_POISON
// Without AddressSanitizer only the canaries are left to show a stray write, and a stray read goes
// unnoticed.
#define BAUDLIFT_POISON(a, n) ((void)(a), (void)(n))
#define BAUDLIFT_UNPOISON(a, n) ((void)(a), (void)(n))
#endif

namespace fuzz {
namespace {

constexpr const char* kCommandLines[] = {"/P", "/N", "/R", "/B", "/O", "/P /C", "/N /F /C",
                                         "/R /C", "/B /C", "/O /C", "/P /F"};
constexpr uint8_t kCanary = 0xA5;

// Aborts without regard to NDEBUG, unlike assert.
void Require(bool condition, const char* what) {
  if (!condition) {
    __builtin_printf("fuzz invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

void RunOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // The modulo gives each byte value a command line: with 11 entries, 13 selects index 2, "/R".
  const char* commandLine = kCommandLines[data[0] % (sizeof(kCommandLines) / sizeof(*kCommandLines))];
  const size_t length = std::min<size_t>(size - 1, driverfile::MaxDriverSize);
  const std::vector<uint8_t> driver(data + 1, data + 1 + length);

  testdouble::ResetWorld();
  testdouble::PutFile("COMM.DRV", driver, fixture::DosStamp(1995, 7, 8, 9, 10, 12));
  std::memset(driverfile::DriverImage, kCanary, sizeof(driverfile::DriverImage));
  // Every byte past the driver is out of bounds for the whole run.
  BAUDLIFT_POISON(driverfile::DriverImage + length, sizeof(driverfile::DriverImage) - length);
  const auto result = testdouble::RunProgram(commandLine);
  // Unpoison before the loop below, which reads these same bytes and would itself be reported.
  BAUDLIFT_UNPOISON(driverfile::DriverImage, sizeof(driverfile::DriverImage));
  for (size_t i = length; i < sizeof(driverfile::DriverImage); ++i) {
    Require(driverfile::DriverImage[i] == kCanary, "a byte past the image was written");
  }

  Require(result.exitCode == 0 || result.exitCode == 1, "an exit code of its own");
  const auto& files = testdouble::TheWorld().files;
  bool driverKept = false;
  // The name does not matter here: the original bytes may sit under another name once a patch has
  // been written.
  for (const auto& file : files) driverKept = driverKept || file.bytes == driver;
  Require(driverKept, "the driver as found is gone");
  // The world started with COMM.DRV alone, so a second file means that the program wrote one.
  if (files.size() > 1) {
    const bool passed = result.console.find("This is Original ....") != std::string::npos ||
                        result.console.find("This is alrady Patch up") != std::string::npos;
    Require(passed && result.exitCode == 0, "a file was written without a passing check");
    const auto* comm = testdouble::FindFile("COMM.DRV");
    Require(comm != nullptr, "COMM.DRV went missing");
  }
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::vector<uint8_t>> seeds;
  // The selector is an index into kCommandLines, so reordering that table changes what the seeds
  // run.
  auto add = [&](uint8_t selector, const fixture::Image& image) {
    std::vector<uint8_t> input{selector};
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
  // Sizes 0, 3, 47, 48 and 120 give selectors 0, 3, 3, 4 and 10.
  for (uint16_t small : {0, 3, 47, 48, 120}) add(static_cast<uint8_t>(small % 11), fixture::Background(small, 5));
  return seeds;
}

}  // namespace fuzz

// The probe the host programs' menu runs before a run: it leaves the core as
// a run starts, so that every scenario run after a probe is the run alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/runtime_error.h"
#include "driverfile/driver_image.h"
#include "driverfile/output_file.h"
#include "patch/site_model.h"
#include "program/program_start.h"
#include "support/platform_double.h"
#include "support/scenarios.h"

namespace {

using testdouble::TheWorld;

// Copies the object's raw bytes, so it suits only trivially copyable types. An array binds by
// reference and is taken whole. With 3 bytes already there, a two-byte value grows the vector to 5
// and lands at offsets 3 and 4.
template <typename T>
void Append(std::vector<uint8_t>* bytes, const T& value) {
  const size_t at = bytes->size();
  bytes->resize(at + sizeof(T));
  std::memcpy(bytes->data() + at, &value, sizeof(T));
}

// Every global of the core, as bytes.
std::vector<uint8_t> CoreGlobals() {
  std::vector<uint8_t> bytes;
  Append(&bytes, base::MainMode);
  Append(&bytes, base::CompulsiveOption);
  Append(&bytes, base::FaxOption);
  Append(&bytes, base::ParamError);
  Append(&bytes, base::IoCodePending());
  // The whole buffer, not just the first DriverSize bytes, so leftovers past the image's end count
  // as a difference too.
  Append(&bytes, driverfile::DriverImage);
  Append(&bytes, driverfile::DriverSize);
  Append(&bytes, driverfile::VariantIndex);
  // Taken field by field, so that padding within the struct cannot make equal states differ.
  Append(&bytes, driverfile::DriverFile.name);
  Append(&bytes, driverfile::DriverFile.handle);
  Append(&bytes, driverfile::DriverFile.open);
  Append(&bytes, driverfile::DriverStamp);
  Append(&bytes, driverfile::SavedStamp);
  Append(&bytes, driverfile::NoStampStored);
  Append(&bytes, driverfile::OutputFile.name);
  Append(&bytes, driverfile::OutputFile.handle);
  Append(&bytes, driverfile::OutputFile.open);
  Append(&bytes, patch::RateSiteTable);
  Append(&bytes, patch::PatchAreaTable);
  Append(&bytes, patch::GuardSiteTable);
  Append(&bytes, patch::DivideOnly);
  Append(&bytes, patch::CallDisplacement);
  return bytes;
}

// The world of a scenario before its first run.
void PutBefore(const scenario::Scenario& s) {
  testdouble::ResetWorld();
  for (const auto& file : s.before)
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
}

// One result per run, in the scenario's order, but the files only as they stand after the last
// run.
struct Outcome {
  std::vector<testdouble::RunResult> runs;
  std::vector<testdouble::File> files;
};

// The runs share one world, so a later run, and the probe before it, meets the files the earlier
// ones left.
Outcome RunScenario(const scenario::Scenario& s, bool probeFirst) {
  PutBefore(s);
  Outcome outcome;
  for (const auto& run : s.runs) {
    if (probeFirst) {
      uint64_t size = 0;
      program::ProbeDriver(&size);
    }
    // Set after the probe, so that the run starts with its full keys whatever the probe did.
    TheWorld().keys = run.keys;
    outcome.runs.push_back(testdouble::RunProgram(run.commandTail));
  }
  // A copy, since the next call resets the world.
  outcome.files = TheWorld().files;
  return outcome;
}

class ProbeScenario : public testing::TestWithParam<scenario::Scenario> {};

// As a program starts: the memory zero, then the run's own start.
TEST_P(ProbeScenario, LeavesEveryGlobalAsARunStarts) {
  PutBefore(GetParam());
  // Cleared before the snapshot, so the probe passes only if it leaves no byte of a loaded driver
  // in the buffer.
  std::memset(driverfile::DriverImage, 0, sizeof(driverfile::DriverImage));
  program::InitGlobals();
  const std::vector<uint8_t> fresh = CoreGlobals();
  uint64_t size = 0;
  program::ProbeDriver(&size);
  EXPECT_TRUE(CoreGlobals() == fresh);
}

TEST_P(ProbeScenario, ProbeThenRunEqualsRun) {
  const Outcome alone = RunScenario(GetParam(), false);
  const Outcome probed = RunScenario(GetParam(), true);
  // Fatal on a mismatch, because the loop indexes both vectors by the count of the run alone.
  ASSERT_EQ(probed.runs.size(), alone.runs.size());
  for (size_t i = 0; i < alone.runs.size(); ++i) {
    EXPECT_EQ(probed.runs[i].console, alone.runs[i].console) << GetParam().runs[i].commandTail;
    EXPECT_EQ(probed.runs[i].exitCode, alone.runs[i].exitCode) << GetParam().runs[i].commandTail;
  }
  ASSERT_EQ(probed.files.size(), alone.files.size());
  // Files are paired by position, so a probe that changed their order would fail here as well.
  for (size_t i = 0; i < alone.files.size(); ++i) {
    EXPECT_EQ(probed.files[i].name, alone.files[i].name);
    EXPECT_TRUE(probed.files[i].bytes == alone.files[i].bytes) << alone.files[i].name;
    EXPECT_EQ(probed.files[i].stamp, alone.files[i].stamp) << alone.files[i].name;
  }
}

// The scenario's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(All, ProbeScenario, testing::ValuesIn(scenario::All()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

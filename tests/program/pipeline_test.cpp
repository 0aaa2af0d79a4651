/*
 * Runs the whole program against the platform double and checks console text, exit codes and files
 * against the scenario table. Each scenario resets the world once, so later runs work on files
 * earlier ones left. A separate test sets the machine byte and checks the transcript alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/platform_double.h"
#include "support/scenarios.h"
#include "support/transcripts.h"

namespace {

using testdouble::TheWorld;
namespace t = transcript;

class PipelineScenario : public testing::TestWithParam<scenario::Scenario> {};

TEST_P(PipelineScenario, TranscriptsAndFilesLeft) {
  const scenario::Scenario& s = GetParam();
  testdouble::ResetWorld();
  for (const auto& file : s.before)
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
  for (const auto& run : s.runs) {
    SCOPED_TRACE(run.commandTail);
    TheWorld().keys = run.keys;
    // Zeroed here because this loop resets the world per scenario, not per run.
    TheWorld().callCount[static_cast<int>(testdouble::Call::Console)] = 0;
    const auto result = testdouble::RunProgram(run.commandTail);
    EXPECT_EQ(result.console, scenario::WithFreeSpace(run.console, TheWorld().freeSpace));
    EXPECT_EQ(result.exitCode, run.exitCode);
  }
  std::vector<scenario::CaseFile> left;
  for (const auto& file : TheWorld().files) left.push_back({file.name, file.bytes, file.stamp});
  // The comparison below goes by index, so a scenario's after list must be in name order too.
  std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // Stops here on a mismatch, so the loop cannot index past either list.
  ASSERT_EQ(left.size(), s.after.size());
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].name, s.after[i].name);
    EXPECT_TRUE(left[i].bytes == s.after[i].bytes) << left[i].name;
    EXPECT_EQ(left[i].stamp, s.after[i].stamp) << left[i].name;
  }
}

INSTANTIATE_TEST_SUITE_P(All, PipelineScenario, testing::ValuesIn(scenario::All()),
                         [](const auto& info) { return info.param.name; });

TEST(Pipeline, TheEightMhzSeriesIsToldInTheReport) {
  for (const char* tail : {"/N", "/N /F"}) {
    testdouble::ResetWorld();
    TheWorld().machineByte = 0xA4;
    testdouble::PutFile("COMM.DRV", fixture::Unpatched(fixture::kKnownLayouts[2]));
    // "/N" has 2 characters and "/N /F" has 5, so fax is true for the second tail alone.
    const bool fax = std::string(tail).size() > 2;
    EXPECT_EQ(testdouble::RunProgram(tail).console,
              t::Banner(true, false) + t::DiskSpace(1'000'000) + t::OriginalVerdict() +
                  t::Congratulation(fax, false));
  }
}

}  // namespace

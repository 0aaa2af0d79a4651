#include <gtest/gtest.h>

#include <algorithm>

#include "support/platform_double.h"
#include "support/transcripts.h"

namespace {

using testdouble::Call;
using testdouble::RunProgram;
using testdouble::TheWorld;
namespace t = transcript;

class ConsoleTexts : public testing::Test {
 protected:
  void SetUp() override { testdouble::ResetWorld(); }
};

TEST_F(ConsoleTexts, OnlyTheWholeByte24hIsTheFiveMhzSeries) {
  for (int byte : {0x24, 0x25, 0x04, 0xA4, 0x00}) {
    SCOPED_TRACE(byte);
    testdouble::ResetWorld();
    TheWorld().machineByte = static_cast<uint8_t>(byte);
    EXPECT_EQ(RunProgram("/?").console, t::Banner(true, byte == 0x24) + t::HelpPages());
  }
}

TEST_F(ConsoleTexts, AFailedConsoleWriteIsARunTimeError) {
  TheWorld().faults.push_back({testdouble::Call::Console, 3, 29, -1});
  const auto result = RunProgram("/?");
  EXPECT_EQ(result.console,
            "PC-98xx MS-Windows 3.x COMM.DRV Patch Up Program BAUDLIFT.EXE Ver "
            "Runtime error 029 at 0000:0F3A.\r\n");
  EXPECT_EQ(result.exitCode, 29);
}

// Ctrl-C at the prompt, as a signal or as the byte typed at the console,
// shows the cursor again and ends with 255; from redirected input the byte
// is a key like any other.
TEST_F(ConsoleTexts, ABreakAtThePromptShowsTheCursorAgain) {
  const std::string pageOne =
      t::Banner(true) + t::HelpPages().substr(0, t::HelpPages().find(" *\r") + 2);
  const std::string erased = pageOne + "\r\x1b[2K\x1b[>5l";
  // The console writes of the prompt and of its erase: the last before the
  // key wait and the first after it.
  RunProgram("/?");
  const auto& sequence = TheWorld().sequence;
  const auto wait = std::find(sequence.begin(), sequence.end(), Call::Key);
  const int promptWrite = static_cast<int>(std::count(sequence.begin(), wait, Call::Console));
  struct {
    const char* name;
    const char* keys;
    bool console;
    Call breakAt;  // the service a Ctrl-C comes before; Open for none
    int nth;
    int againAt;  // a second Ctrl-C before this console write; 0 for none
    std::string expected;
    int exitCode;
  } cases[] = {
      {"break at the wait", "\r", true, Call::Key, 1, 0, pageOne + "\x1b[>5l", 255},
      {"a second break as the cursor is shown", "\r", true, Call::Key, 1, promptWrite + 1,
       pageOne + "\x1b[>5l", 255},
      {"break writing the prompt", "\r", true, Call::Console, promptWrite, 0, pageOne + "\x1b[>5l",
       255},
      {"break writing the erase", "\r", true, Call::Console, promptWrite + 1, 0, erased, 255},
      {"03h typed", "\x03", true, Call::Open, 0, 0, pageOne + "\x1b[>5l", 255},
      {"03h redirected", "\x03", false, Call::Open, 0, 0, t::Banner(true) + t::HelpPages(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testdouble::ResetWorld();
    TheWorld().keys = c.keys;
    TheWorld().keysFromConsole = c.console;
    testdouble::Fault fault{c.breakAt, c.nth, 0};
    fault.breakBefore = true;
    TheWorld().faults.push_back(fault);
    if (c.againAt != 0) {
      testdouble::Fault again{Call::Console, c.againAt, 0};
      again.breakBefore = true;
      TheWorld().faults.push_back(again);
    }
    const auto result = RunProgram("/?");
    EXPECT_EQ(result.console, c.expected);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "platform_double.h"
#include "transcripts.h"

namespace {

using testdouble::RunProgram;
using testdouble::TheWorld;
namespace t = transcript;

class ConsoleTexts : public testing::Test {
 protected:
  void SetUp() override { testdouble::ResetWorld(); }
};

struct HelpCase {
  const char* tail;
  const char* keys;
  std::string expected;
};

TEST_F(ConsoleTexts, HelpCoursesAreWholeTranscriptsWithExitZero) {
  const HelpCase cases[] = {
      {"", "q", t::Banner(true) + t::HelpPages("q")},
      {"/?", "\r", t::Banner(true) + t::HelpPages()},
      {"/P /C /F /C", "\x1b", t::Banner(true) + t::HelpPages()},
      {"/C", " ", t::Banner(true) + t::HelpPages(" ") + t::InvalidParameter()},
      {"/R /R", "~", t::Banner(false) + t::HelpPages("~") + t::InvalidParameter()},
      {"/X /?", "\x7f", t::Banner(true) + t::HelpPages("\x7f") + t::InvalidParameter()},
      {"/?", "\x80", t::Banner(true) + t::HelpPages()},
      {"/?", "", t::Banner(true) + t::HelpPages()},  // end of input
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.tail);
    testdouble::ResetWorld();
    TheWorld().keys = c.keys;
    const auto result = RunProgram(c.tail);
    EXPECT_EQ(result.console, c.expected);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(TheWorld().calls.empty()) << "no file may be touched";
  }
}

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

}  // namespace

/*
 * Runs the whole program against the test double and compares its complete console output and exit
 * code with transcripts put together from parts. The cases cover the help pages, the documented
 * command lines, the machine check in the banner, a failing console write and a break at the
 * prompt. Each run needs a freshly reset world, because files, keys and faults are set there
 * beforehand.
 */
#include <gtest/gtest.h>

#include "fixture_builder.h"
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
  // The key decides what the transcript shows at the prompt: q, blank, ~ and 7Fh are passed to
  // HelpPages, while CR, Esc, 80h and the end of input add nothing. An invalid parameter is
  // reported after the help, and the exit code is still 0.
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
    // SetUp runs once for the whole test, so the loop resets the world itself; otherwise keys and
    // recorded calls would carry over between cases.
    testdouble::ResetWorld();
    TheWorld().keys = c.keys;
    const auto result = RunProgram(c.tail);
    EXPECT_EQ(result.console, c.expected);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(TheWorld().calls.empty()) << "no file may be touched";
  }
}

TEST_F(ConsoleTexts, EveryDocumentedCommandLineTakesItsCourse) {
  const std::string help = t::HelpPages();
  const std::string disk = t::DiskSpace(1'000'000);
  const std::string patched = t::OriginalVerdict();
  // Each case starts from an unpatched driver, so /P and -n reach the congratulation, /R and /O
  // find nothing to reverse, and "/c -b" is the one case that ends with 1.
  const struct {
    const char* tail;
    std::string expected;
    int exitCode;
  } cases[] = {
      {"", t::Banner(true) + help, 0},
      {"/P", t::Banner(true) + disk + patched + t::Congratulation(), 0},
      {"-n", t::Banner(true) + disk + patched + t::Congratulation(), 0},
      {"/P /C /F", t::Banner(true) + disk + "Try Patch up ....\r\n" + patched + t::Congratulation(true), 0},
      {"/f /n", t::Banner(true) + disk + patched + t::Congratulation(true), 0},
      {"/c -b", t::Banner(true) + disk + "Try RePatch up ....\r\nNo Patch eria COMM.DRV\r\n", 1},
      {"/R", t::Banner(false) + disk + t::ReverseOnOriginal(), 0},
      {"/O", t::Banner(true) + disk + t::ReverseOnOriginal(), 0},
      {"/?", t::Banner(true) + help, 0},
      {"/C /?", t::Banner(true) + help, 0},
      {"/? /X", t::Banner(true) + help, 0},
      {"/X /?", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/C", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/F", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/B /F", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/P /N", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/R /R", t::Banner(false) + help + t::InvalidParameter(), 0},
      {"/P /X", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/PC", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"P", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"+P", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/P/C", t::Banner(true) + help + t::InvalidParameter(), 0},
      {"/P /C /F /C", t::Banner(true) + help, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    testdouble::ResetWorld();
    // The file is put back for each case, as an earlier run may have changed it.
    testdouble::PutFile("COMM.DRV", fixture::Unpatched(fixture::kKnownLayouts[3]));
    TheWorld().keys = "\r";
    const auto result = RunProgram(c.tail);
    EXPECT_EQ(result.console, c.expected);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST_F(ConsoleTexts, OnlyTheWholeByte24hIsTheFiveMhzSeries) {
  // The other values are near misses: 25h and A4h each add one bit to 24h, and 04h lacks one, so a
  // test of single bits instead of the whole byte would fail here.
  for (int byte : {0x24, 0x25, 0x04, 0xA4, 0x00}) {
    SCOPED_TRACE(byte);
    testdouble::ResetWorld();
    TheWorld().machineByte = static_cast<uint8_t>(byte);
    EXPECT_EQ(RunProgram("/?").console, t::Banner(true, byte == 0x24) + t::HelpPages());
  }
}

TEST_F(ConsoleTexts, AFailedConsoleWriteIsARunTimeError) {
  // The fault cuts the banner off after its first words. Its number 29 comes back twice, as the
  // three digits 029 in the message and as the exit code.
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
  // The text up to the first prompt: find gives the place of the blank in " *\r", and adding 2
  // keeps the blank and the star but drops the CR, since a break must leave the prompt unanswered.
  const std::string pageOne =
      t::Banner(true) + t::HelpPages().substr(0, t::HelpPages().find(" *\r") + 2);
  struct {
    const char* name;
    bool console;
    bool signal;
    std::string expected;
    int exitCode;
  } cases[] = {
      {"break", true, true, pageOne + "\x1b[>5l", 255},
      {"03h typed", true, false, pageOne + "\x1b[>5l", 255},
      {"03h redirected", false, false, t::Banner(true) + t::HelpPages(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testdouble::ResetWorld();
    // The key is 03h in all three cases, so only the source of the keys and the signal can make
    // the difference.
    TheWorld().keys = "\x03";
    TheWorld().keysFromConsole = c.console;
    if (c.signal) {
      // The break is tied to the first key call, so it arrives while the program stands at the
      // prompt.
      testdouble::Fault fault{testdouble::Call::Key, 1, 0};
      fault.breakBefore = true;
      TheWorld().faults.push_back(fault);
    }
    const auto result = RunProgram("/?");
    EXPECT_EQ(result.console, c.expected);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

}  // namespace

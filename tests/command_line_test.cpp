/*
 * Checks how a DOS command tail becomes the program's option values, and how the tail is split
 * into arguments. The table cases set a tail in the test double, run the parser and compare the
 * globals it leaves; the last test calls the splitter directly.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/program_start.h"
#include "platform/command_tail.h"
#include "platform_double.h"

namespace {

struct ParseCase {
  const char* tail;
  char mainMode;
  char compulsive;
  char fax;
  bool paramError;
};

// GoogleTest finds this by its name and shows a failing case by its tail instead of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.tail << '"'; }

class CommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTest, SetsTheFourOptionValues) {
  const ParseCase& c = GetParam();
  testdouble::ResetWorld();
  testdouble::SetCommandTail(c.tail);
  // The options are globals that outlive a case, so they are set afresh before each parse.
  app::InitGlobals();
  app::ParseCommandLine();
  EXPECT_EQ(app::MainMode, c.mainMode);
  EXPECT_EQ(app::CompulsiveOption, c.compulsive);
  EXPECT_EQ(app::FaxOption, c.fax);
  EXPECT_EQ(app::ParamError, c.paramError);
}

// A '*' marks an option that was not set. Order matters: "/? /X" is no error because /? ends the
// parse, while in "/X /?" the bad argument comes first. A second mode is an error and the first
// one stays, as in "/P /N". Four arguments give plain help with nothing set.
INSTANTIATE_TEST_SUITE_P(
    DocumentedExamples, CommandLineTest,
    testing::Values(ParseCase{"", '?', '*', '*', false}, ParseCase{"/P", 'P', '*', '*', false},
                    ParseCase{"-n", 'N', '*', '*', false},
                    ParseCase{"/P /C /F", 'P', 'C', 'F', false},
                    ParseCase{"/f /n", 'N', '*', 'F', false},
                    ParseCase{"/c -b", 'B', 'C', '*', false},
                    ParseCase{"/R", 'R', '*', '*', false}, ParseCase{"/O", 'O', '*', '*', false},
                    ParseCase{"/?", '?', '*', '*', false},
                    ParseCase{"/C /?", '?', 'C', '*', false},
                    ParseCase{"/? /X", '?', '*', '*', false},
                    ParseCase{"/X /?", '?', '*', '*', true},
                    ParseCase{"/C", '*', 'C', '*', true}, ParseCase{"/F", '*', '*', 'F', true},
                    ParseCase{"/B /F", 'B', '*', 'F', true},
                    ParseCase{"/P /N", 'P', '*', '*', true},
                    ParseCase{"/R /R", 'R', '*', '*', true},
                    ParseCase{"/P /X", '?', '*', '*', true},
                    ParseCase{"/PC", '?', '*', '*', true}, ParseCase{"P", '?', '*', '*', true},
                    ParseCase{"+P", '?', '*', '*', true},
                    ParseCase{"/P/C", '?', '*', '*', true},
                    ParseCase{"/P /C /F /C", '?', '*', '*', false}));

// With three arguments a repeated /c after a mode is accepted, whereas "/C /C" is an error that
// leaves the mode at '*'. The last case separates arguments by a tab and by code 01h.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CommandLineTest,
    testing::Values(ParseCase{"/P /P", 'P', '*', '*', true},
                    ParseCase{"/C /C", '*', 'C', '*', true},
                    ParseCase{"/F /?", '?', '*', 'F', false},
                    ParseCase{"/p /c /c", 'P', 'C', '*', false},
                    ParseCase{"/O /F", 'O', '*', 'F', true},
                    ParseCase{"/\xe9", '?', '*', '*', true},
                    ParseCase{"\t/P\x01/C ", 'P', 'C', '*', false}));

TEST(CommandTail, SplitsAtEveryCodeUpToBlankWithoutQuoting) {
  platform::CommandTail tail;
  // The blank inside the quotes still splits. 80h is negative as a signed char, so a signed
  // comparison with blank would wrongly take it for a separator.
  const char text[] = " /P\t\"/C  x\"\x7f\x80 ";
  platform::SplitCommandTail(&tail, text, sizeof(text) - 1);
  ASSERT_EQ(tail.count, 3);
  EXPECT_EQ(std::string(tail.text + tail.start[0], tail.size[0]), "/P");
  EXPECT_EQ(std::string(tail.text + tail.start[1], tail.size[1]), "\"/C");
  EXPECT_EQ(std::string(tail.text + tail.start[2], tail.size[2]), "x\"\x7f\x80");
}

}  // namespace

#include <gtest/gtest.h>

#include "base/command_line.h"
#include "platform/common/command_tail.h"
#include "program/program_start.h"
#include "support/fixture_builder.h"
#include "support/platform_double.h"
#include "support/transcripts.h"

namespace {

namespace t = transcript;

// A command line, what the parse makes of it, and the whole run it gives
// with an unpatched COMM.DRV of variant 3 and `keys` at the help prompt.
struct LineCase {
  const char* tail;
  const char* keys;
  char mainMode;
  char compulsive;
  char fax;
  bool paramError;
  std::string console;
  int exitCode;
};

// Control codes and bytes above 7Eh as \xNN, so that every case's name is
// one printable line.
void PrintEscaped(const char* text, std::ostream* out) {
  static const char kHex[] = "0123456789ABCDEF";
  *out << '"';
  for (; *text != 0; ++text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      *out << *text;
    } else {
      *out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
  *out << '"';
}

void PrintTo(const LineCase& c, std::ostream* out) {
  PrintEscaped(c.tail, out);
  *out << " keys ";
  PrintEscaped(c.keys, out);
}

std::string Help(const std::string& echo = "") { return t::Banner(true) + t::HelpPages(echo); }
std::string Invalid(const std::string& echo = "") { return Help(echo) + t::InvalidParameter(); }
std::string Patch(const std::string& search, bool fax = false) {
  return t::Banner(true) + t::DiskSpace(1'000'000) + search + t::OriginalVerdict() +
         t::Congratulation(fax);
}

const LineCase kLines[] = {
    {"", "q", '?', '*', '*', false, Help("q"), 0},
    {"/P", "\r", 'P', '*', '*', false, Patch(""), 0},
    {"-n", "\r", 'N', '*', '*', false, Patch(""), 0},
    {"/P /C /F", "\r", 'P', 'C', 'F', false, Patch(t::kTry, true), 0},
    {"/f /n", "\r", 'N', '*', 'F', false, Patch("", true), 0},
    {"/c -b", "\r", 'B', 'C', '*', false,
     t::Banner(true) + t::DiskSpace(1'000'000) + t::kTryRe + "No Patch eria COMM.DRV\r\n", 1},
    {"/R", "\r", 'R', '*', '*', false,
     t::Banner(false) + t::DiskSpace(1'000'000) + t::ReverseOnOriginal(), 0},
    {"/O", "\r", 'O', '*', '*', false,
     t::Banner(true) + t::DiskSpace(1'000'000) + t::ReverseOnOriginal(), 0},
    {"/?", "\r", '?', '*', '*', false, Help(), 0},
    {"/?", "\x80", '?', '*', '*', false, Help(), 0},
    {"/?", "", '?', '*', '*', false, Help(), 0},  // end of input
    {"/C /?", "\r", '?', 'C', '*', false, Help(), 0},
    {"/? /X", "\r", '?', '*', '*', false, Help(), 0},
    {"/X /?", "\x7f", '?', '*', '*', true, Invalid("\x7f"), 0},
    {"/C", " ", '*', 'C', '*', true, Invalid(" "), 0},
    {"/F", "\r", '*', '*', 'F', true, Invalid(), 0},
    {"/B /F", "\r", 'B', '*', 'F', true, Invalid(), 0},
    {"/P /N", "\r", 'P', '*', '*', true, Invalid(), 0},
    {"/R /R", "~", 'R', '*', '*', true,
     t::Banner(false) + t::HelpPages("~") + t::InvalidParameter(), 0},
    {"/P /X", "\r", '?', '*', '*', true, Invalid(), 0},
    {"/PC", "\r", '?', '*', '*', true, Invalid(), 0},
    {"P", "\r", '?', '*', '*', true, Invalid(), 0},
    {"+P", "\r", '?', '*', '*', true, Invalid(), 0},
    {"/P/C", "\r", '?', '*', '*', true, Invalid(), 0},
    {"/P /C /F /C", "\x1b", '?', '*', '*', false, Help(), 0},
    {"/P /P", "\r", 'P', '*', '*', true, Invalid(), 0},
    {"/C /C", "\r", '*', 'C', '*', true, Invalid(), 0},
    {"/F /?", "\r", '?', '*', 'F', false, Help(), 0},
    {"/p /c /c", "\r", 'P', 'C', '*', false, Patch(t::kTry), 0},
    {"/O /F", "\r", 'O', '*', 'F', true, Invalid(), 0},
    {"/\xe9", "\r", '?', '*', '*', true, Invalid(), 0},
    {"\t/P\x01/C ", "\r", 'P', 'C', '*', false, Patch(t::kTry), 0},
};

class CommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, SetsTheFourOptionValues) {
  const LineCase& c = GetParam();
  testdouble::ResetWorld();
  testdouble::SetCommandTail(c.tail);
  program::InitGlobals();
  base::ParseCommandLine();
  EXPECT_EQ(base::MainMode, c.mainMode);
  EXPECT_EQ(base::CompulsiveOption, c.compulsive);
  EXPECT_EQ(base::FaxOption, c.fax);
  EXPECT_EQ(base::ParamError, c.paramError);
}

TEST_P(CommandLine, TakesItsCourse) {
  const LineCase& c = GetParam();
  testdouble::ResetWorld();
  testdouble::PutFile("COMM.DRV", fixture::Unpatched(fixture::kV3));
  testdouble::TheWorld().keys = c.keys;
  const auto result = testdouble::RunProgram(c.tail);
  EXPECT_EQ(result.console, c.console);
  EXPECT_EQ(result.exitCode, c.exitCode);
  if (c.mainMode == '?' || c.paramError) {
    EXPECT_TRUE(testdouble::TheWorld().calls.empty()) << "help touches no file";
  }
}

INSTANTIATE_TEST_SUITE_P(All, CommandLine, testing::ValuesIn(kLines));

TEST(CommandTail, SplitsAtEveryCodeUpToBlankWithoutQuoting) {
  platform::CommandTail tail;
  const char text[] = " /P\t\"/C  x\"\x7f\x80 ";
  platform::SplitCommandTail(&tail, text, sizeof(text) - 1);
  ASSERT_EQ(tail.count, 3);
  EXPECT_EQ(std::string(tail.text + tail.start[0], tail.size[0]), "/P");
  EXPECT_EQ(std::string(tail.text + tail.start[1], tail.size[1]), "\"/C");
  EXPECT_EQ(std::string(tail.text + tail.start[2], tail.size[2]), "x\"\x7f\x80");
}

}  // namespace

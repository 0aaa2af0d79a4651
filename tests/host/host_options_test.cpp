// The host programs' own options as the parser takes them.
#include "platform/host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/version.h"

namespace {

using platform::HostRequest;

// What one parse gave, kept together so that a test can check the request, the options and the
// refusal text after the argument array is gone.
struct Parsed {
  HostRequest request;
  platform::HostOptions options;
  std::string refusal;
};

// Takes the arguments without the program name. The vector ends with this call, but the tests pass
// string literals, which outlive it, so the text options can still be read from the result.
Parsed Parse(std::vector<const char*> arguments) {
  // The program name takes index 0 as in a real argv, so the first argument of a case has index 1.
  arguments.insert(arguments.begin(), "baudlift");
  Parsed parsed{};
  // Starts empty, so a parse that writes no refusal gives an empty string and not stray bytes.
  char refusal[160] = "";
  parsed.request = platform::ParseHostOptions(static_cast<int>(arguments.size()), arguments.data(),
                                              &parsed.options, refusal, sizeof(refusal));
  parsed.refusal = refusal;
  return parsed;
}

TEST(HostOptions, RefusalsNameTheOptionAndWhy) {
  // An empty value counts as a missing one, and the two ways of writing an option count together
  // as given twice. An unknown --inn=x is named without its value, while the very long name is
  // reported with the whole argument.
  const struct {
    std::vector<const char*> arguments;
    const char* refusal;
  } cases[] = {
      {{"--inn", "x", "/P"}, "baudlift: --inn: unknown option\n"},
      {{"--in"}, "baudlift: --in: needs a value\n"},
      {{"--in", "", "/P"}, "baudlift: --in: needs a value\n"},
      {{"--in", "a", "--in", "b", "/P"}, "baudlift: --in: given twice\n"},
      {{"--in=a", "--in", "b", "/P"}, "baudlift: --in: given twice\n"},
      {{"--in=", "/P"}, "baudlift: --in: needs a value\n"},
      {{"--partition=0", "--image=a", "/P"},
       "baudlift: --partition: needs a number from 1 to 255\n"},
      {{"--version=1"}, "baudlift: --version: takes no value\n"},
      {{"--inn=x", "/P"}, "baudlift: --inn: unknown option\n"},
      {{"--a-very-long-option-name=x"}, "baudlift: --a-very-long-option-name=x: unknown option\n"},
      {{"--image", "a", "--image", "b"}, "baudlift: --image: given twice\n"},
      {{"--help", "--help"}, "baudlift: --help: given twice\n"},
      {{"--version", "--version"}, "baudlift: --version: given twice\n"},
      {{"--image", "d.hdi", "--partition", "0"},
       "baudlift: --partition: needs a number from 1 to 255\n"},
      {{"--image", "d.hdi", "--partition", "256"},
       "baudlift: --partition: needs a number from 1 to 255\n"},
      {{"--image", "d.hdi", "--partition", "2x"},
       "baudlift: --partition: needs a number from 1 to 255\n"},
      {{"--image", "d.hdi", "--partition", "1", "--partition", "1"},
       "baudlift: --partition: given twice\n"},
      {{"--partition", "2", "/P"}, "baudlift: --partition: needs --image\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    const Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.request, HostRequest::kRefused);
    // Compares the whole message, with the program name and the closing newline.
    EXPECT_EQ(parsed.refusal, c.refusal);
  }
}

TEST(HostOptions, TheDosOptionsStartAfterTheHostOnes) {
  // The index counts the program name: in "--in x /N" the option is 1, its value 2 and /N 3. The
  // first argument that is no host option ends the parsing, so an --in after /P is left alone; a
  // "--" is itself passed over, giving 2. With nothing left, the index equals the argument count.
  const struct {
    std::vector<const char*> arguments;
    HostRequest request;
    int firstDosArgument;
  } cases[] = {
      {{"/P", "--in", "x"}, HostRequest::kRun, 1},
      {{"-P"}, HostRequest::kRun, 1},
      {{}, HostRequest::kRun, 1},
      {{"--in", "x", "/N"}, HostRequest::kRun, 3},
      {{"--", "--in"}, HostRequest::kRun, 2},
      {{"--image", "d.hdi", "--partition", "16", "--in", "\\WINDOWS", "/B"}, HostRequest::kRun, 7},
      {{"--version", "/P"}, HostRequest::kVersion, 2},
      {{"--help", "--version"}, HostRequest::kHelp, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstDosArgument);
    const Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.request, c.request);
    EXPECT_EQ(parsed.options.firstDosArgument, c.firstDosArgument);
  }
  // 255 is the highest partition number accepted.
  const Parsed all = Parse({"--image", "d.hdi", "--partition", "255", "--in", "\\WINDOWS", "/B"});
  EXPECT_STREQ(all.options.image, "d.hdi");
  EXPECT_STREQ(all.options.folder, "\\WINDOWS");
  EXPECT_EQ(all.options.partition, 255);
}

// Each valued option also as --name=value, the value whole after the sign.
TEST(HostOptions, AValueMayFollowAnEqualsSign) {
  // Only the first equals sign divides, so the image keeps the one in its name. Each option is now
  // a single argument, which puts /B at index 4.
  const Parsed all = Parse({"--image=d=1.hdi", "--partition=2", "--in=\\WINDOWS", "/B"});
  EXPECT_EQ(all.request, HostRequest::kRun);
  EXPECT_STREQ(all.options.image, "d=1.hdi");
  EXPECT_STREQ(all.options.folder, "\\WINDOWS");
  EXPECT_EQ(all.options.partition, 2);
  EXPECT_EQ(all.options.firstDosArgument, 4);
}

TEST(HostOptions, TheVersionIsTheProgramsOwnWithItsCopyright) {
  // Made into strings so that the text is compared, not the pointers.
  EXPECT_EQ(std::string(platform::kHostVersionText),
            std::string("baudlift ") + base::VersionText +
                "\nCopyright (c) the BAUDLIFT authors. MIT licence: see LICENSE.\n");
}

}  // namespace

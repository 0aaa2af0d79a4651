// The host programs' own options as the parser takes them.
#include "platform/host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/version.h"
#include "platform/host/drop_menu.h"
#include "platform/host/host_texts.h"

namespace {

using platform::HostRequest;

struct Parsed {
  HostRequest request;
  platform::HostOptions options;
  std::string refusal;
};

Parsed Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "baudlift");
  Parsed parsed{};
  char refusal[256] = "";
  parsed.request = platform::ParseHostOptions(static_cast<int>(arguments.size()), arguments.data(),
                                              &parsed.options, refusal, sizeof(refusal));
  parsed.refusal = refusal;
  return parsed;
}

TEST(HostOptions, RefusalsNameTheOptionAndWhy) {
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
    EXPECT_EQ(parsed.refusal, c.refusal);
  }
}

TEST(HostOptions, TheDosOptionsStartAfterTheHostOnes) {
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
  const Parsed all = Parse({"--image", "d.hdi", "--partition", "255", "--in", "\\WINDOWS", "/B"});
  EXPECT_STREQ(all.options.image, "d.hdi");
  EXPECT_STREQ(all.options.folder, "\\WINDOWS");
  EXPECT_EQ(all.options.partition, 255);
}

// Each valued option also as --name=value, the value whole after the sign.
TEST(HostOptions, AValueMayFollowAnEqualsSign) {
  const Parsed all = Parse({"--image=d=1.hdi", "--partition=2", "--in=\\WINDOWS", "/B"});
  EXPECT_EQ(all.request, HostRequest::kRun);
  EXPECT_STREQ(all.options.image, "d=1.hdi");
  EXPECT_STREQ(all.options.folder, "\\WINDOWS");
  EXPECT_EQ(all.options.partition, 2);
  EXPECT_EQ(all.options.firstDosArgument, 4);
}

TEST(HostOptions, TheVersionIsTheProgramsOwnWithItsCopyright) {
  const platform::HostLineText& version =
      platform::kHostLines[static_cast<int>(platform::HostLine::kVersion)];
  const std::string first = std::string("baudlift ") + base::VersionText + "\nCopyright (c) ";
  EXPECT_EQ(std::string(version.english),
            first + "the BAUDLIFT authors. MIT licence: see LICENSE.\n");
  EXPECT_TRUE(std::string(version.japanese).starts_with(first)) << version.japanese;
}

// Every host line in both languages: the same line ends, the same names of
// options, files and keys, and the Japanese in other words than the
// English (bar the driver's column, which is a name).
TEST(HostTexts, EveryLineIsInEnglishAndInJapanese) {
  using platform::HostLine;
  const auto count = [](const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  };
  for (int i = 0; i < static_cast<int>(HostLine::kCount); ++i) {
    const std::string english = platform::kHostLines[i].english;
    const std::string japanese = platform::kHostLines[i].japanese;
    SCOPED_TRACE(english);
    ASSERT_FALSE(english.empty());
    ASSERT_FALSE(japanese.empty());
    EXPECT_EQ(count(english, "\n") == 0, count(japanese, "\n") == 0);
    EXPECT_EQ(english.ends_with("\n"), japanese.ends_with("\n"));
    EXPECT_EQ(english.ends_with(": "), japanese.ends_with(": "));
    EXPECT_EQ(english.starts_with(": "), japanese.starts_with(": "));
    for (const char* name : {"COMM.DRV", "COMM_ORG.DRV", "BAUDLIFT.DRV", "--in", "--image",
                             "--partition", "--help", "--version", "BAUDLIFT_LANG", "EXPAND"}) {
      EXPECT_EQ(count(english, name), count(japanese, name)) << name;
    }
    const bool name = i == static_cast<int>(HostLine::kMenuDriver);
    EXPECT_EQ(english == japanese, name);
    bool wide = false;
    for (const unsigned char c : japanese) wide = wide || c >= 0x80;
    EXPECT_EQ(wide, !name);
  }
}

// BAUDLIFT_LANG over the user's language; a locale beginning "ja" is
// Japanese.
TEST(HostTexts, TheLanguageIsTheUsersUnlessBaudliftLangSaysOtherwise) {
  using platform::HostLanguage;
  EXPECT_EQ(platform::LanguageOf(nullptr, true), HostLanguage::kJapanese);
  EXPECT_EQ(platform::LanguageOf(nullptr, false), HostLanguage::kEnglish);
  EXPECT_EQ(platform::LanguageOf("en", true), HostLanguage::kEnglish);
  EXPECT_EQ(platform::LanguageOf("ja", false), HostLanguage::kJapanese);
  EXPECT_EQ(platform::LanguageOf("de", true), HostLanguage::kJapanese);
  EXPECT_EQ(platform::LanguageOf("", false), HostLanguage::kEnglish);
  for (const char* name : {"ja", "ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP"}) {
    EXPECT_TRUE(platform::IsJapaneseLocale(name)) << name;
  }
  for (const char* name : {"", "C", "C.UTF-8", "en_US.UTF-8", "POSIX", "j"}) {
    EXPECT_FALSE(platform::IsJapaneseLocale(name)) << name;
  }
  EXPECT_FALSE(platform::IsJapaneseLocale(nullptr));
}

namespace drops {

using platform::PathKind;

// What the fake host has: the files and folders of the table below.
const std::vector<std::pair<std::string, PathKind>> kExisting = {
    {"/", PathKind::kFolder},
    {"/P", PathKind::kFolder},
    {"-n", PathKind::kFile},
    {"/COMM.DRV", PathKind::kFile},
    {"comm.drv", PathKind::kFile},
    {"dir/Comm.Drv", PathKind::kFile},
    {"C:\\WIN\\COMM.DRV", PathKind::kFile},
    {"C:\\COMM.DRV", PathKind::kFile},
    {"C:COMM.DRV", PathKind::kFile},
    {"DISK.HDI", PathKind::kFile},
    {"DISK.DRV.HDI", PathKind::kFile},
    {"FOLDER", PathKind::kFolder},
};

PathKind KindOf(const char* path) {
  for (const auto& [name, kind] : kExisting) {
    if (name == path) return kind;
  }
  return PathKind::kNone;
}

}  // namespace drops

// One argument naming what exists is a drop: an image, a folder, or a
// driver (a .DRV name in any case) whose folder is worked in, the root and
// a drive's root kept as they are. "/" and two-character options are the
// DOS options they are, whatever exists.
TEST(Drops, EachIsTakenForWhatItNames) {
  const struct {
    const char* path;
    const char* separators;
    bool drop;
    const char* image;
    const char* folder;
  } rows[] = {
      {"/", "/", false, nullptr, nullptr},
      {"/P", "/", false, nullptr, nullptr},
      {"-n", "/", false, nullptr, nullptr},
      {"--in", "/", false, nullptr, nullptr},
      {"missing", "/", false, nullptr, nullptr},
      {"/COMM.DRV", "/", true, nullptr, "/"},
      {"comm.drv", "/", true, nullptr, "."},
      {"dir/Comm.Drv", "/", true, nullptr, "dir"},
      {"C:\\WIN\\COMM.DRV", "\\/:", true, nullptr, "C:\\WIN"},
      {"C:\\COMM.DRV", "\\/:", true, nullptr, "C:\\"},
      {"C:COMM.DRV", "\\/:", true, nullptr, "C:"},
      {"DISK.HDI", "/", true, "DISK.HDI", nullptr},
      {"DISK.DRV.HDI", "/", true, "DISK.DRV.HDI", nullptr},
      {"FOLDER", "/", true, nullptr, "FOLDER"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    platform::HostStartCalls calls = {};
    calls.pathKind = drops::KindOf;
    calls.separators = row.separators;
    const char* image = nullptr;
    const char* folder = nullptr;
    char buffer[64];
    EXPECT_EQ(platform::TakeDrop(row.path, calls, &image, &folder, buffer, sizeof(buffer)),
              row.drop);
    EXPECT_EQ(image == nullptr ? std::string("-") : std::string(image),
              row.image == nullptr ? std::string("-") : std::string(row.image));
    EXPECT_EQ(folder == nullptr ? std::string("-") : std::string(folder),
              row.folder == nullptr ? std::string("-") : std::string(row.folder));
  }
}

}  // namespace

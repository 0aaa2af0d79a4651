// The cases every runner of a host program takes, written once: the Linux
// program run end to end, and the Windows program under wine. A runner gives
// the one way it starts its program in the case's folder; the tables, their
// checks and the comparison with the core are here. Where a host truly
// differs, the tables say so in data, by the host's traits below.
#pragma once

#include <stdint.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/host_files.h"
#include "support/scenarios.h"

namespace hostcases {

struct Outcome {
  std::string output;
  int exitCode;    // -1 when a signal ended the program
  int signal = 0;  // the signal that ended the program, if one did
};

// How a case starts the program; every runner honours every field.
struct Launch {
  std::vector<std::string> arguments;
  std::string input;
  bool bothStreams = false;  // standard error into the captured output
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::string standardOutput = "";  // a file instead of the pipe the test reads
  bool outputGone = false;          // standard output a pipe whose reader has gone
  bool unprivileged = false;        // as the ordinary user, where the host has one
  int killAfterSeconds = 0;         // killed if still running then; 0: never
  // Variables set for the program (the language: LANG, BAUDLIFT_LANG).
  std::vector<std::pair<std::string, std::string>> environment = {};
};

// What tells one host from the other, for the tables to go by.
struct Host {
  bool windows;
  const char* folderPattern;  // mkdtemp's pattern for each case's folder
  // --in's folder and --image's image: beside the case's folder and named
  // by their whole paths, or inside it and named relative to it, as a user
  // at a Windows prompt names them.
  bool placesInside;
  // An ordinary user to run the program as (wine's session is the test
  // run's own user's, and stays so).
  bool hasOrdinaryUser;
};

struct HostCase;

// A fresh folder for every case, and the program run in it.
class HostRun : public testing::Test {
 protected:
  explicit HostRun(const Host& host) : host_(host) {}
  void SetUp() override;
  void TearDown() override;

  // Runs the program in the case's folder as `launch` says.
  virtual Outcome Start(const Launch& launch) const = 0;
  // The command tail split at its spaces into the program's arguments.
  Outcome Run(const std::string& commandTail, const std::string& input = "") const;

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }
  void Put(const scenario::CaseFile& file) const;
  std::vector<hostfiles::LeftFile> Files() const { return hostfiles::FilesIn(directory_); }
  void ExpectFiles(const std::vector<scenario::CaseFile>& expected) const;
  void Clear() const;
  // The free-space figure the program printed; the expected texts take it.
  static uint64_t PrintedFreeSpace(const std::string& output);
  // A floppy image at `path` with the unpatched driver as
  // \WINDOWS\SYSTEM\COMM.DRV, for the image options.
  static void MakeFloppy(const std::string& path);
  // The same with `driver` as the driver.
  static void MakeFloppy(const std::string& path, const std::vector<uint8_t>& driver);

  // A scenario of the table every runner takes (scenarios.h): against the
  // table and against the core.
  void ExpectScenarioAsTheCoreGivesIt(const scenario::Scenario& s) const;

 public:
  // The cases below, each runner's one table after the scenarios.
  static const std::vector<HostCase>& Cases();

 protected:
  void ExpectHelpTranscripts() const;
  void ExpectHostOptions() const;
  void ExpectNamesShownAsText() const;
  void ExpectACaseVariantOfTheAsideNameBlocksTheRename() const;
  void ExpectRefusedArrangementsLeftAsTheyWere() const;
  void ExpectAWriteBeyondTheLimitLeavesNoOutput() const;
  void ExpectAFullConsoleIsAShortWrite() const;
  void ExpectAConsoleThatGoesAwayIsAWriteFault() const;
  void ExpectNoFileCreatedOverALinkNorOverTheDriver() const;
  void ExpectADriverThatIsALinkIsReadThroughIt() const;
  void ExpectTheSizeOfAHugeDriverToldInFull() const;
  void ExpectADropRunsTheOptionItsKeyChooses() const;
  void ExpectDropsAndArgumentsAnsweredAsTheyAre() const;
  void ExpectTheMenuInJapanese() const;

  const Host& host_;
  std::string directory_;
};

// A case of the table every runner takes, named as its test is.
struct HostCase {
  const char* name;
  void (HostRun::*check)() const;
};

// Names a case in test output.
inline void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

// The transcript of a run broken at the help prompt: the help up to the
// prompt, then the cursor shown again.
std::string BrokenAtThePrompt();

// A key typed at the help prompt of a terminal: what the program echoes and
// how it ends.
struct KeyAtThePrompt {
  const char* what;
  std::string key;
  std::string echo;
  int exitCode;
};
const std::vector<KeyAtThePrompt>& KeysAtThePrompt();

}  // namespace hostcases

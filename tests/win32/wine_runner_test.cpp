// The Windows program baudlift.exe under wine, as one more runner of the
// scenario table: every run's transcript, exit code and the files left
// with their stamps, compared with the table and with the program's core on
// the test double; then the host's own rows in Windows terms. Each case
// runs in a fresh folder; the wine session is the test run's own
// (tests/win32/wine_session.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_process.h"
#include "fixture_builder.h"
#include "host_files.h"
#include "image_builder.h"
#include "platform/platform.h"
#include "platform_double.h"
#include "scenarios.h"
#include "transcripts.h"

namespace {

namespace t = transcript;
using fixture::kFound;
using fixture::kV3;
using scenario::FileSpec;

// The path is absolute because execv and execl, which start it, do not search PATH.
constexpr char kWine[] = "/usr/bin/wine";

// The test run's wine session, headless and quiet; local time is UTC, as the
// stamps of the cases are.
void SetWineEnvironment() {
  // Called in the child between fork and exec, so the test process keeps its own environment. The
  // last argument 1 makes these values win over what the test run was started with.
  setenv("WINEPREFIX", BAUDLIFT_WINE_PREFIX, 1);
  // Wine's debug messages go to standard error, and with bothStreams they would mix into the
  // output that is compared.
  setenv("WINEDEBUG", "-all", 1);
  // Nothing after the equals sign disables both libraries, which keeps wine from offering to
  // install Mono and Gecko in a new prefix.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  setenv("TZ", "UTC", 1);
}

// What one run leaves behind besides its files. The output holds standard output, and standard
// error too when the launch asks for it; exitCode is -1 when the process was ended by a signal.
struct Outcome {
  std::string output;
  int exitCode;
};

// An aggregate whose defaults give a plain run, so a test can write Start({arguments, input}) and
// set just the fields it needs.
struct Launch {
  std::vector<std::string> arguments;
  std::string input;
  bool bothStreams = false;  // standard error into the captured output
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::string standardOutput = "";  // a file instead of the pipe the test reads
  bool breakAtPrompt = false;       // Ctrl-C once the help prompt is written
};

class UnderWine : public testing::Test {
 protected:
  // mkdtemp replaces the six X in place, so the pattern has to be a writable array. Its result
  // points into that local array and is copied into directory_ before the array goes.
  void SetUp() override {
    char pattern[] = "/tmp/baudlift-wine-XXXXXX";
    directory_ = mkdtemp(pattern);
  }
  void TearDown() override { hostfiles::RemoveTree(directory_); }

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // The order matters: writing changes the modification time, so the stamp is set after the bytes,
  // and the mode comes last, once nothing more is to be written. The explicit chmod also makes the
  // mode independent of the umask.
  void Put(const FileSpec& file) const {
    const std::string path = Path(file.name);
    hostfiles::WriteFile(path, std::string(file.bytes.begin(), file.bytes.end()));
    hostfiles::SetStamp(path, file.stamp);
    chmod(path.c_str(), file.readOnly ? 0444 : 0666);
  }

  std::vector<hostfiles::LeftFile> Files() const { return hostfiles::FilesIn(directory_); }

  // Compares by position, so the expected list has to stand in the order in which FilesIn gives
  // the names. The size is asserted first to keep the index within both lists; a failed assertion
  // leaves just this helper, and the calling test goes on. Modes are not compared.
  void ExpectFiles(const std::vector<FileSpec>& expected) const {
    const auto left = Files();
    ASSERT_EQ(left.size(), expected.size());
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].name, expected[i].name);
      EXPECT_TRUE(left[i].bytes == expected[i].bytes) << left[i].name;
      EXPECT_EQ(left[i].stamp, expected[i].stamp) << left[i].name;
    }
  }

  // Lets one test use its folder for several cases. Unlinking depends on the folder's permission
  // and not on the file's, so the 0444 files from Put go as well.
  void Clear() const {
    for (const auto& file : Files()) unlink(Path(file.name).c_str());
  }

  // Forks, ties the child's standard streams to two pipes, and reads the output to its end before
  // waiting for the child; waiting first could block for good once the output filled the pipe. The
  // checks here are EXPECT and not ASSERT because a function that returns a value cannot use
  // ASSERT.
  Outcome Start(const Launch& launch) const {
    int input[2];
    int output[2];
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      if (launch.bothStreams) dup2(output[1], 2);
      // The child has to give up its copy of the input's write end. With it still open, its own
      // read would not come to an end of file after the parent closes the other copy.
      close(input[1]);
      close(output[0]);
      if (!launch.standardOutput.empty()) dup2(open(launch.standardOutput.c_str(), O_WRONLY), 1);
      if (chdir(directory_.c_str()) != 0) hostfiles::EndChildSetup("cannot enter " + directory_);
      SetWineEnvironment();
      if (launch.fileSizeLimit != RLIM_INFINITY) {
        // The default action of SIGXFSZ ends the process. Ignored, which stays so across execv, it
        // turns a write beyond the limit into an error the program gets back and can handle.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // execv wants pointers to non-const characters but does not change the strings. They stay
      // owned by the launch, which outlives the call.
      std::vector<char*> argv = {const_cast<char*>(kWine), const_cast<char*>(BAUDLIFT_WIN32_EXE)};
      for (const auto& argument : launch.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      hostfiles::EndChildSetup("cannot run wine");
    }
    // The parent drops the child's ends. If it kept output[1], the read below would not see the
    // end of the output even after the program had ended.
    close(input[0]);
    close(output[1]);
    // The keys are written before the program asks for them and wait in the pipe, which is ample
    // for the few bytes the cases send.
    if (!launch.input.empty()) {
      EXPECT_EQ(write(input[1], launch.input.data(), launch.input.size()),
                static_cast<ssize_t>(launch.input.size()));
    }
    // The pipe is kept open while a break is to come, so that the key wait
    // has nothing to read.
    if (!launch.breakAtPrompt) close(input[1]);
    Outcome outcome{"", -1};
    char buffer[4096];
    bool broken = false;
    for (;;) {
      struct pollfd ready = {output[0], POLLIN, 0};
      // The limit of 30 seconds is for each silence, not for the whole run: it starts again after
      // every piece of output.
      if (poll(&ready, 1, 30'000) <= 0) break;
      const ssize_t got = read(output[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      outcome.output.append(buffer, got);
      // The whole output so far is searched, since the prompt may arrive split over two reads. It
      // stays in that text afterwards, so the flag is what keeps the signal from being sent again.
      if (launch.breakAtPrompt && !broken &&
          outcome.output.find("More Help *") != std::string::npos) {
        kill(child, SIGINT);
        broken = true;
      }
    }
    if (launch.breakAtPrompt) close(input[1]);
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The setup code checked next tells a child that could not get as far as running wine from a
    // program that ended with a wrong exit code.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_NE(outcome.exitCode, hostfiles::kChildSetupFailed) << "the child's setup failed";
    return outcome;
  }

  // Splits the tail at single spaces. For "/P /C" the first space is at 2, giving "/P" and at = 3;
  // no further space is found, so the rest, "/C", is taken and the loop ends. An empty tail gives
  // no argument, a trailing space adds none, and two spaces in a row give an empty one.
  Outcome Run(const std::string& commandTail, const std::string& input = "") const {
    Launch launch;
    size_t at = 0;
    while (at < commandTail.size()) {
      const size_t end = commandTail.find(' ', at);
      launch.arguments.push_back(commandTail.substr(at, end - at));
      at = end == std::string::npos ? commandTail.size() : end + 1;
    }
    launch.input = input;
    return Start(launch);
  }

  // Reads the number after the first such line, or gives 0 when there is none, as for a run that
  // shows just the help. The free space is the host's and not known beforehand, so tests put this
  // value into the text they expect; the text around it is still compared in full.
  static uint64_t PrintedFreeSpace(const std::string& output) {
    const std::string lead = "Disk Free Space is ";
    const size_t at = output.find(lead);
    return at == std::string::npos ? 0 : std::stoull(output.substr(at + lead.size()));
  }

  // Has no slash at the end. Some tests append "-host" or ".outside" to it for a path beside the
  // folder, which TearDown does not remove, so a test that makes such a file has to unlink it
  // itself.
  std::string directory_;
};

class WineScenario : public UnderWine, public testing::WithParamInterface<scenario::Scenario> {};

// The program's core on the test double, with the free space the Windows
// program saw: the transcripts and exit codes of every run, and the files.
struct CoreRuns {
  // One result for each run of the scenario, in the same order, so that index r means the same run
  // here and in the Windows outcomes.
  std::vector<testdouble::RunResult> runs;
  std::vector<testdouble::File> files;
};

// The world is reset once and not between runs, so each run starts from the files the one before
// it left, as in the wine folder. freeSpace needs an entry for every run of the scenario.
CoreRuns RunOnCore(const scenario::Scenario& s, const std::vector<uint64_t>& freeSpace) {
  testdouble::ResetWorld();
  for (const auto& file : s.before)
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
  CoreRuns core;
  for (size_t r = 0; r < s.runs.size(); ++r) {
    testdouble::TheWorld().freeSpace = freeSpace[r];
    testdouble::TheWorld().keys = s.runs[r].keys;
    core.runs.push_back(testdouble::RunProgram(s.runs[r].commandTail));
  }
  core.files = testdouble::TheWorld().files;
  // Sorted by name so that the files can be compared by position with those listed from the
  // folder.
  std::sort(core.files.begin(), core.files.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return core;
}

// Checks the Windows program twice: against the table, and then against the core. All wine runs
// come first, because the core is given the free space each of them printed; without that the two
// transcripts would differ in that number.
TEST_P(WineScenario, TranscriptsAndFilesLeftAsTheCoreGivesThem) {
  const scenario::Scenario& s = GetParam();
  for (const auto& file : s.before) Put(file);
  std::vector<uint64_t> freeSpace;
  std::vector<Outcome> outcomes;
  for (const auto& run : s.runs) {
    SCOPED_TRACE(run.commandTail);
    const Outcome outcome = Run(run.commandTail, run.keys);
    freeSpace.push_back(PrintedFreeSpace(outcome.output));
    EXPECT_EQ(outcome.output,
              scenario::WithFreeSpace(run.console, PrintedFreeSpace(outcome.output)));
    EXPECT_EQ(outcome.exitCode, run.exitCode);
    outcomes.push_back(outcome);
  }
  ExpectFiles(s.after);
  const CoreRuns core = RunOnCore(s, freeSpace);
  for (size_t r = 0; r < s.runs.size(); ++r) {
    EXPECT_EQ(outcomes[r].output, core.runs[r].console) << "run " << r << " differs from the core";
    EXPECT_EQ(outcomes[r].exitCode, core.runs[r].exitCode) << "run " << r;
  }
  const auto left = Files();
  ASSERT_EQ(left.size(), core.files.size());
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].name, core.files[i].name);
    EXPECT_TRUE(left[i].bytes == core.files[i].bytes) << left[i].name;
    EXPECT_EQ(left[i].stamp, core.files[i].stamp) << left[i].name;
  }
}

INSTANTIATE_TEST_SUITE_P(All, WineScenario, testing::ValuesIn(scenario::All()),
                         [](const auto& info) { return info.param.name; });

// Standard input is a pipe here, so the byte 3 in the fifth case is an ordinary key and the run
// still ends with 0; at a console the same byte is a break. An empty input shows that the end of
// input also lets the prompt go on. An invalid parameter gives exit code 0 too.
TEST_F(UnderWine, HelpTranscripts) {
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    std::string expected;
  } cases[] = {
      {{}, "", t::Banner(true) + t::HelpPages()},
      {{"/?"}, "\r\n", t::Banner(true) + t::HelpPages()},
      {{"/P", "/C", "/F", "/C"}, "q", t::Banner(true) + t::HelpPages("q")},
      {{"/P /C /F /C"}, "q", t::Banner(true) + t::HelpPages("q")},
      {{"/C"}, "\x03", t::Banner(true) + t::HelpPages() + t::InvalidParameter()},
      {{"/R", "/R"}, "", t::Banner(false) + t::HelpPages() + t::InvalidParameter()},
      {{"/P/C"}, "", t::Banner(true) + t::HelpPages() + t::InvalidParameter()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const Outcome outcome = Start({c.arguments, c.input});
    EXPECT_EQ(outcome.output, c.expected);
    EXPECT_EQ(outcome.exitCode, 0);
  }
  ExpectFiles({});
}

// An empty expected text stands for the transcript of a successful /N, which cannot be written in
// the table because it holds the free space of that run. Both streams are captured, so the
// messages are compared whichever of them they use.
TEST_F(UnderWine, HostOptions) {
  const std::string folder = directory_ + "/IN";
  hostfiles::MakeFolder(folder);
  const fixture::Image driver = fixture::Unpatched(kV3);
  hostfiles::WriteFile(folder + "/COMM.DRV", std::string(driver.begin(), driver.end()));
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
    int exitCode;
  } cases[] = {
      {{"--version", "/P"}, "baudlift 1.11\n", 0},
      {{"--unknown", "/P"}, "baudlift: --unknown: unknown option\n", 64},
      {{"--in"}, "baudlift: --in: needs a value\n", 64},
      {{"--in", "IN", "--in", "IN", "/N"}, "baudlift: --in: given twice\n", 64},
      {{"--partition", "1", "/P"}, "baudlift: --partition: needs --image\n", 64},
      {{"--image", "NONE.HDI", "/P"},
       "baudlift: --image NONE.HDI: cannot open it (Windows error 2)\n",
       66},
      {{"--in", "none", "/N"},
       "baudlift: --in none: cannot enter the folder (Windows error 2)\n",
       66},
      {{"--in", "IN", "/N"}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    Launch launch{c.arguments, ""};
    launch.bothStreams = true;
    const Outcome outcome = Start(launch);
    const std::string patched = t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                t::OriginalVerdict() + t::Congratulation();
    EXPECT_EQ(outcome.output, c.expected.empty() ? patched : c.expected);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
  }
  // Started without bothStreams, so the usage text has to come on standard output to be seen here.
  const Outcome help = Start({{"--help", "/P"}, ""});
  EXPECT_TRUE(help.output.starts_with("Usage: baudlift [--in FOLDER]")) << help.output;
  EXPECT_EQ(help.output.find('\r'), std::string::npos);
  EXPECT_EQ(help.exitCode, 0);
  // The list is taken before the folder is removed. What ExpectFiles then sees is the current
  // folder alone, which shows that --in put the output in IN and nothing beside it.
  const auto inFolder = hostfiles::FilesIn(folder);
  hostfiles::RemoveTree(folder);
  ASSERT_EQ(inFolder.size(), 2u);
  EXPECT_EQ(inFolder[0].name, "BAUDLIFT.DRV");
  EXPECT_EQ(inFolder[1].name, "COMM.DRV");
  ExpectFiles({});
}

// --image on Windows: the same transcript and the same image bytes as the
// host program gives on a copy of the same image, for a patch and its undo.
TEST_F(UnderWine, ADiskImageIsPatchedAsTheHostProgramPatchesIt) {
  // The volume is formatted, filled with mtools and wrapped into the container; then its two
  // working files are removed. mcopy gets -m to keep the driver's stamp.
  const imagebuilder::DiskSpec& spec = imagebuilder::AllContainers()[0];
  const std::string volume = Path("volume.img");
  const std::string driver = Path("COMM.DRV");
  std::string error;
  ASSERT_TRUE(imagebuilder::FormatVolume(spec, volume, &error)) << error;
  const fixture::Image found = fixture::Unpatched(kV3);
  hostfiles::WriteFile(driver, std::string(found.begin(), found.end()));
  hostfiles::SetStamp(driver, kFound);
  ASSERT_EQ(childprocess::Run({"mmd", "-i", volume, "::/WINDOWS", "::/WINDOWS/SYSTEM"}), 0);
  ASSERT_EQ(childprocess::Run({"mcopy", "-m", "-i", volume, driver, "::/WINDOWS/SYSTEM/"}), 0);
  const std::string image = "DISK" + imagebuilder::Extension(spec);
  ASSERT_TRUE(imagebuilder::WrapVolume(spec, volume, Path(image), &error)) << error;
  unlink(volume.c_str());
  unlink(driver.c_str());
  // Both programs start from the same bytes. The copy lies beside the test's folder and is
  // unlinked at the end.
  const std::string hostCopy = directory_ + "-host" + imagebuilder::Extension(spec);
  hostfiles::WriteFile(hostCopy, hostfiles::ReadFile(Path(image)));
  // The order counts: /B undoes on each image what /P has just done to it. The images are compared
  // after each step, so a difference is told for the step that made it.
  for (const char* option : {"/P", "/B"}) {
    SCOPED_TRACE(option);
    const Outcome windows = Start({{"--image", image, option}, ""});
    std::string host;
    const int hostCode = childprocess::Run(
        {"env", "TZ=UTC", BAUDLIFT_HOST_PROGRAM, "--image", hostCopy, option}, &host);
    EXPECT_EQ(windows.output, host);
    EXPECT_EQ(windows.exitCode, hostCode);
    EXPECT_EQ(windows.exitCode, 0);
    EXPECT_TRUE(hostfiles::ReadFile(Path(image)) == hostfiles::ReadFile(hostCopy));
  }
  unlink(hostCopy.c_str());
}

// Wine looks names up without regard to case, so the lower-case files answer to COMM.DRV and
// COMM_ORG.DRV. The run still ends with 0, but the patched driver stays under BAUDLIFT.DRV. The
// single byte 7 shows that the file in the way was not overwritten.
TEST_F(UnderWine, ACaseVariantOfTheAsideNameBlocksTheRename) {
  Put({"comm.drv", fixture::Unpatched(kV3), kFound});
  Put({"comm_org.drv", {7}, kFound});
  const Outcome outcome = Run("/P");
  EXPECT_NE(outcome.output.find(t::OriginalVerdict() + "Already  exist COMM_ORG.DRV !!\r\n" +
                                t::Congratulation()),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.exitCode, 0);
  ExpectFiles({{"BAUDLIFT.DRV", fixture::Patched(kV3), fixture::kVersionTime},
               {"comm.drv", fixture::Unpatched(kV3), kFound},
               {"comm_org.drv", {7}, kFound}});
}

// A file without write permission is read-only to Windows, and refused as
// DOS refuses a read-only file, whoever runs the program.
TEST_F(UnderWine, ReadOnlyFilesAreRefused) {
  const std::string banner = t::Banner(true);
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound, true});
  Outcome outcome = Run("/P");
  EXPECT_EQ(outcome.output, banner + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                "ERROR:  File not found (COMM.DRV)\r\n");
  EXPECT_EQ(outcome.exitCode, 1);
  ExpectFiles({{"COMM.DRV", fixture::Unpatched(kV3), kFound}});
  Clear();
  // Second half: now the driver can be opened and the file in the way of the output is the
  // read-only one. Its single byte has to survive the refusal.
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Put({"BAUDLIFT.DRV", {1}, kFound, true});
  outcome = Run("/N");
  EXPECT_EQ(outcome.output, banner + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                t::OriginalVerdict() + "ERROR:  Don't Make (BAUDLIFT.DRV)\r\n");
  EXPECT_EQ(outcome.exitCode, 1);
  ExpectFiles({{"BAUDLIFT.DRV", {1}, kFound}, {"COMM.DRV", fixture::Unpatched(kV3), kFound}});
}

// Wine tells a write beyond the file-size limit as a general failure (the
// layer's own table has the disk-full codes).
TEST_F(UnderWine, AWriteThatFailsLeavesNoOutputAndComDrvUntouched) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Launch launch;
  launch.arguments = {"/P"};
  // The limit holds for regular files and not for pipes, so the output file fails while the error
  // line still reaches the test.
  launch.fileSizeLimit = 4096;
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.output, t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                t::OriginalVerdict() + "Runtime error 162 at 0001:0445.\r\n");
  EXPECT_EQ(outcome.exitCode, platform::kErrorGeneralFailure);
  ExpectFiles({{"COMM.DRV", fixture::Unpatched(kV3), kFound}});
}

// Every write to /dev/full fails for lack of space, so no message can be read back, and the exit
// code and the files left are all there is to check.
TEST_F(UnderWine, AFullConsoleIsAShortWrite) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Launch launch;
  launch.arguments = {"/N"};
  launch.standardOutput = "/dev/full";
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.exitCode, platform::kErrorShortWrite);
  ExpectFiles({{"COMM.DRV", fixture::Unpatched(kV3), kFound}});
}

// Start cannot be used here, since it keeps the read end open to collect the output.
TEST_F(UnderWine, AConsoleThatGoesAwayIsAWriteFault) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  // Closed before the fork: a copy of the read end inherited by the child would keep the pipe
  // whole, and its writes would not fail.
  close(output[0]);
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], 1);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    SetWineEnvironment();
    execl(kWine, kWine, BAUDLIFT_WIN32_EXE, "/?", static_cast<char*>(nullptr));
    hostfiles::EndChildSetup("cannot run wine");
  }
  close(output[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), platform::kErrorWriteFault);
}

// Under wine a link of the host's file system is no reparse point: what
// stands for it here is the identity of the file it leads to, and the
// number of its names.
TEST_F(UnderWine, NoFileIsCreatedOverALinkToTheDriverNorThroughOneThatLeadsNowhere) {
  const struct {
    const char* option;
    const char* output;
    bool patched;
  } runs[] = {
      {"/N", "BAUDLIFT.DRV", false}, {"/P", "BAUDLIFT.DRV", false}, {"/R", "COMM_ORG.DRV", true}};
  // The first two shapes lead to the driver itself, by name or as a second name of the same file,
  // so writing the output would destroy it. The third leads to a path beside the folder that does
  // not exist, where creating through the link would make a file.
  enum class Shape { kLinkToDriver, kHardLinkToDriver, kDanglingOutside };
  for (const auto& run : runs) {
    for (const Shape shape :
         {Shape::kLinkToDriver, Shape::kHardLinkToDriver, Shape::kDanglingOutside}) {
      SCOPED_TRACE(std::string(run.option) + " shape " + std::to_string(static_cast<int>(shape)));
      const std::string outside = directory_ + ".outside";
      const fixture::Image driver = run.patched ? fixture::Patched(kV3) : fixture::Unpatched(kV3);
      Put({"COMM.DRV", driver, kFound});
      const std::string output = Path(run.output);
      switch (shape) {
        case Shape::kLinkToDriver:
          ASSERT_EQ(symlink("COMM.DRV", output.c_str()), 0);
          break;
        case Shape::kHardLinkToDriver:
          ASSERT_EQ(link(Path("COMM.DRV").c_str(), output.c_str()), 0);
          break;
        case Shape::kDanglingOutside:
          ASSERT_EQ(symlink(outside.c_str(), output.c_str()), 0);
          break;
      }
      const Outcome outcome = Run(run.option);
      EXPECT_EQ(outcome.output, t::Banner(run.option[1] != 'R') +
                                    t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                    (run.patched ? t::PatchedVerdict() : t::OriginalVerdict()) +
                                    "ERROR:  Don't Make (" + run.output + ")\r\n");
      EXPECT_EQ(outcome.exitCode, 1);
      struct stat status;
      // lstat looks at the entry itself: COMM.DRV must still be a regular file. For the output it
      // also finds a link that leads nowhere, where stat would fail.
      ASSERT_EQ(lstat(Path("COMM.DRV").c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_TRUE(hostfiles::ReadFile(Path("COMM.DRV")) ==
                  std::string(driver.begin(), driver.end()));
      EXPECT_EQ(hostfiles::TimeToStamp(status.st_mtime), kFound);
      ASSERT_EQ(lstat(output.c_str(), &status), 0) << "the link is kept";
      EXPECT_NE(access(outside.c_str(), F_OK), 0) << "nothing made outside";
      Clear();
    }
  }
}

// A link of the host's file system is the file it leads to under wine: the
// rename moves that file aside, and no byte of the driver is lost.
TEST_F(UnderWine, ADriverThatIsALinkIsReadThroughIt) {
  const std::string outside = directory_ + ".outside";
  const fixture::Image driver = fixture::Unpatched(kV3);
  hostfiles::WriteFile(outside, std::string(driver.begin(), driver.end()));
  hostfiles::SetStamp(outside, kFound);
  ASSERT_EQ(symlink(outside.c_str(), Path("COMM.DRV").c_str()), 0);
  const Outcome outcome = Run("/P");
  EXPECT_NE(outcome.output.find(t::Congratulation()), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.exitCode, 0);
  const fixture::Image patched = fixture::Patched(kV3);
  EXPECT_TRUE(hostfiles::ReadFile(Path("COMM.DRV")) == std::string(patched.begin(), patched.end()));
  EXPECT_TRUE(hostfiles::ReadFile(Path("COMM_ORG.DRV")) ==
              std::string(driver.begin(), driver.end()));
  // Two endings are accepted for the file the link led to: empty, or the whole original driver.
  // Patched or cut content fails the test.
  const std::string left = hostfiles::ReadFile(outside);
  EXPECT_TRUE(left.empty() || left == std::string(driver.begin(), driver.end()));
  unlink(outside.c_str());
}

TEST_F(UnderWine, TheSizeOfAHugeDriverIsToldInFull) {
  const int fd = open(Path("COMM.DRV").c_str(), O_CREAT | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  // The shift is done in off_t, as 1 << 32 would overflow an int. The size is 4294967296 + 10480 =
  // 4294977776, the number in the expected line; cut to 32 bits it would read 10480. ftruncate
  // makes the file sparse, so it takes almost no disk space.
  const off_t size = (off_t{1} << 32) + 10480;
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  const Outcome outcome = Run("/P");
  EXPECT_EQ(outcome.output, t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                "ERROR:  File Size (COMM.DRV 4294977776)\r\n");
  EXPECT_EQ(outcome.exitCode, 1);
}

// With no arguments the program shows its help. The expected text stops right after the first
// prompt and adds just the sequence that shows the cursor, so any further help text after the
// break fails the test.
TEST_F(UnderWine, ABreakAtThePromptShowsTheCursorAgainAndEndsWith255) {
  Launch launch;
  launch.breakAtPrompt = true;
  const Outcome outcome = Start(launch);
  EXPECT_EQ(outcome.exitCode, 255);
  const std::string prompt = "More Help *";
  EXPECT_EQ(outcome.output,
            t::Banner(true) +
                t::HelpPages().substr(0, t::HelpPages().find(prompt) + prompt.size()) + "\x1b[>5l");
}

// At a console (wine's, on a pseudo-terminal): a key ends the wait, a
// function key's whole sequence is one key, and Ctrl-C is the break. Wine
// draws the console itself, so only the exit codes and the cursor shown
// again are compared.
TEST_F(UnderWine, AtAConsoleOneKeyEndsTheWaitAndCtrlCIsABreak) {
  const struct {
    std::string keys;
    int exitCode;
  } cases[] = {{"q", 0}, {"\x1bOP", 0}, {"\x03", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exitCode);
    int terminal = -1;
    // forkpty makes a new terminal the child's controlling one and its three standard streams.
    // Start gives it pipes, on which the byte 3 would be no break.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      if (chdir(directory_.c_str()) != 0) hostfiles::EndChildSetup("cannot enter " + directory_);
      SetWineEnvironment();
      execl(kWine, kWine, BAUDLIFT_WIN32_EXE, "/?", static_cast<char*>(nullptr));
      hostfiles::EndChildSetup("cannot run wine");
    }
    std::string seen;
    char buffer[1024];
    bool typed = false;
    for (;;) {
      struct pollfd ready = {terminal, POLLIN, 0};
      if (poll(&ready, 1, 30'000) <= 0) break;
      const ssize_t got = read(terminal, buffer, sizeof(buffer));
      // On Linux, reading this side of the terminal fails once the other side has been closed, so
      // an error here is the usual end of the run.
      if (got <= 0) break;
      seen.append(buffer, got);
      if (!typed && seen.find("More Help *") != std::string::npos) {
        ASSERT_EQ(write(terminal, c.keys.data(), c.keys.size()),
                  static_cast<ssize_t>(c.keys.size()));
        typed = true;
      }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    // Asserted before the prompt is looked up again below: were it missing, find would give npos
    // and substr would throw.
    ASSERT_TRUE(typed) << seen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    const std::string afterPrompt = seen.substr(seen.find("More Help *"));
    EXPECT_NE(afterPrompt.find("\x1b[>5l"), std::string::npos) << afterPrompt;
  }
}

}  // namespace

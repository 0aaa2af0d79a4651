// The Windows program baudlift.exe under wine, as one more runner of the
// cases every host runner takes (host_cases.h): the scenario table, each
// run's transcript, exit code and the files left with their stamps,
// compared with the table and with the program's core on the test double;
// then the host's rows in Windows terms. Each case runs in a fresh folder;
// the wine session is the test run's own (tests/win32/wine_session.sh).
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

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/fixture_builder.h"
#include "support/host_cases.h"
#include "support/host_files.h"
#include "support/image_builder.h"
#include "support/scenarios.h"
#include "support/transcripts.h"

namespace {

using fixture::kFound;
using fixture::kV3;
using hostcases::Launch;
using hostcases::Outcome;

constexpr char kWine[] = "/usr/bin/wine";
constexpr char kCloseWindow[] = "Press a key to close this window.";

// The test run's wine session, headless and quiet; local time is UTC, as the
// stamps of the cases are.
void SetWineEnvironment() {
  setenv("WINEPREFIX", BAUDLIFT_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  setenv("TZ", "UTC", 1);
}

constexpr hostcases::Host kWindows = {
    .windows = true,
    .folderPattern = "/tmp/baudlift-wine-XXXXXX",
    .placesInside = true,
    .hasOrdinaryUser = false,
};

class UnderWine : public hostcases::HostRun {
 protected:
  UnderWine() : HostRun(kWindows) {}

  Outcome Start(const Launch& launch) const override { return StartOnWine(launch, false); }

  // With `breakAtPrompt`, Ctrl-C once the help prompt is written: wine's
  // program is not seen from outside in its key wait, so the prompt's text
  // is the sign.
  Outcome StartOnWine(const Launch& launch, bool breakAtPrompt) const {
    EXPECT_FALSE(launch.unprivileged) << "the wine session is the test run's own user's";
    int input[2];
    int output[2];
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      if (launch.bothStreams) dup2(output[1], 2);
      close(input[1]);
      close(output[0]);
      if (!launch.standardOutput.empty()) dup2(open(launch.standardOutput.c_str(), O_WRONLY), 1);
      if (launch.outputGone) {
        int gone[2];
        if (pipe(gone) != 0) hostfiles::EndChildSetup("cannot make a pipe");
        close(gone[0]);
        dup2(gone[1], 1);
      }
      if (chdir(directory_.c_str()) != 0) hostfiles::EndChildSetup("cannot enter " + directory_);
      SetWineEnvironment();
      // The host's lines in English, its texts UTF-8, unless the case asks
      // for a language.
      for (const char* name : {"LC_ALL", "LC_MESSAGES", "BAUDLIFT_LANG"}) unsetenv(name);
      setenv("LANG", "C.UTF-8", 1);
      for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
      if (launch.fileSizeLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::vector<std::string> words;
      if (launch.killAfterSeconds > 0)
        words = {"/usr/bin/timeout", "-s", "KILL", std::to_string(launch.killAfterSeconds)};
      words.insert(words.end(), {kWine, BAUDLIFT_WIN32_EXE});
      words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
      std::vector<char*> argv;
      for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      hostfiles::EndChildSetup(std::string("cannot run ") + argv[0]);
    }
    close(input[0]);
    close(output[1]);
    if (!launch.input.empty()) {
      EXPECT_EQ(write(input[1], launch.input.data(), launch.input.size()),
                static_cast<ssize_t>(launch.input.size()));
    }
    // The pipe is kept open while a break is to come, so that the key wait
    // has nothing to read.
    if (!breakAtPrompt) close(input[1]);
    Outcome outcome{"", -1};
    char buffer[4096];
    bool broken = false;
    for (;;) {
      struct pollfd ready = {output[0], POLLIN, 0};
      if (poll(&ready, 1, 30'000) <= 0) break;
      const ssize_t got = read(output[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      outcome.output.append(buffer, got);
      if (breakAtPrompt && !broken && outcome.output.find("More Help *") != std::string::npos) {
        kill(child, SIGINT);
        broken = true;
      }
    }
    if (breakAtPrompt) close(input[1]);
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    EXPECT_NE(outcome.exitCode, hostfiles::kChildSetupFailed) << "the child's setup failed";
    return outcome;
  }
};

class WineScenario : public UnderWine, public testing::WithParamInterface<scenario::Scenario> {};

TEST_P(WineScenario, TranscriptsAndFilesLeftAsTheCoreGivesThem) {
  ExpectScenarioAsTheCoreGivesIt(GetParam());
}

INSTANTIATE_TEST_SUITE_P(All, WineScenario, testing::ValuesIn(scenario::All()),
                         [](const auto& info) { return info.param.name; });

class WineCase : public UnderWine, public testing::WithParamInterface<hostcases::HostCase> {};

TEST_P(WineCase, AsEveryHostRunnerTakesIt) { (this->*GetParam().check)(); }

INSTANTIATE_TEST_SUITE_P(Host, WineCase, testing::ValuesIn(hostcases::HostRun::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnderWine, ABreakAtThePromptShowsTheCursorAgainAndEndsWith255) {
  const Outcome outcome = StartOnWine({}, true);
  EXPECT_EQ(outcome.exitCode, 255);
  EXPECT_EQ(outcome.output, hostcases::BrokenAtThePrompt());
}

// A run paused at its menu, its input a pipe still open, holds its folder
// under wine too: a second run there is refused with 75 until the first
// has quit.
TEST_F(UnderWine, ARunPausedAtItsMenuHoldsTheFolder) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t paused = fork();
  if (paused == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    if (chdir(directory_.c_str()) != 0) hostfiles::EndChildSetup("cannot enter " + directory_);
    SetWineEnvironment();
    execl(kWine, kWine, BAUDLIFT_WIN32_EXE, ".", static_cast<char*>(nullptr));
    hostfiles::EndChildSetup("cannot run wine");
  }
  close(input[0]);
  close(output[1]);
  std::string seen;
  char buffer[4096];
  while (seen.find("Press P, N, B, R or Q: ") == std::string::npos) {
    struct pollfd ready = {output[0], POLLIN, 0};
    if (poll(&ready, 1, 30'000) <= 0) break;
    const ssize_t got = read(output[0], buffer, sizeof(buffer));
    if (got <= 0) break;
    seen.append(buffer, got);
  }
  ASSERT_NE(seen.find("Press P, N, B, R or Q: "), std::string::npos) << seen;
  Launch second{{"/P"}, ""};
  second.bothStreams = true;
  const Outcome refused = Start(second);
  EXPECT_TRUE(refused.output.ends_with(": in use by another run of baudlift\n")) << refused.output;
  EXPECT_EQ(refused.exitCode, 75);
  ASSERT_EQ(write(input[1], "Q", 1), 1);
  close(input[1]);
  while (read(output[0], buffer, sizeof(buffer)) > 0) {
  }
  close(output[0]);
  int status = 0;
  waitpid(paused, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Start({{"/P"}, ""}).exitCode, 0);
}

// A disk image in the test's folder, as DISK.<extension>, with the driver in
// \WINDOWS\SYSTEM; and a copy of it for the host program.
struct MadeImage {
  std::string name;
  std::string hostCopy;
};

class WineImage : public UnderWine {
 protected:
  MadeImage MakeImage() {
    const imagebuilder::DiskLayout& layout = imagebuilder::AllContainers()[0];
    const std::string volume = Path("volume.img");
    const std::string driver = Path("COMM.DRV");
    std::string error;
    EXPECT_TRUE(imagebuilder::FormatVolume(layout, volume, &error)) << error;
    const fixture::Image found = fixture::Unpatched(kV3);
    hostfiles::WriteFile(driver, std::string(found.begin(), found.end()));
    hostfiles::SetStamp(driver, kFound);
    EXPECT_EQ(childprocess::Run({"mmd", "-i", volume, "::/WINDOWS", "::/WINDOWS/SYSTEM"}), 0);
    EXPECT_EQ(childprocess::Run({"mcopy", "-m", "-i", volume, driver, "::/WINDOWS/SYSTEM/"}), 0);
    const MadeImage made{"DISK" + imagebuilder::Extension(layout),
                         directory_ + "-host" + imagebuilder::Extension(layout)};
    EXPECT_TRUE(imagebuilder::WrapVolume(layout, volume, Path(made.name), &error)) << error;
    unlink(volume.c_str());
    unlink(driver.c_str());
    hostfiles::WriteFile(made.hostCopy, hostfiles::ReadFile(Path(made.name)));
    return made;
  }
  // The option on the image under wine and on its copy by the host program:
  // the same transcript and exit code, the same image bytes; that code.
  int RunBoth(const MadeImage& made, const char* option) {
    const Outcome windows = Start({{"--image", made.name, option}, ""});
    std::string host;
    const int hostCode = childprocess::Run(
        {"env", "TZ=UTC", BAUDLIFT_HOST_PROGRAM, "--image", made.hostCopy, option}, &host);
    EXPECT_EQ(windows.output, host);
    EXPECT_EQ(windows.exitCode, hostCode);
    EXPECT_TRUE(hostfiles::ReadFile(Path(made.name)) == hostfiles::ReadFile(made.hostCopy));
    return windows.exitCode;
  }
};

// --image on Windows: the same transcript and the same image bytes as the
// host program gives on a copy of the same image, for a patch and its undo.
TEST_F(WineImage, ADiskImageIsPatchedAsTheHostProgramPatchesIt) {
  const MadeImage made = MakeImage();
  for (const char* option : {"/P", "/B"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(RunBoth(made, option), 0);
  }
  unlink(made.hostCopy.c_str());
}

// An image with the read-only attribute (under wine: no write bits) is a
// write-protected disk, also to root, whom wine lets open it for writing:
// the run stops where the Linux program stops on the image without write
// bits, and the image is as it was.
TEST_F(WineImage, AnImageWithTheReadOnlyAttributeIsAWriteProtectedDisk) {
  const MadeImage made = MakeImage();
  const std::string before = hostfiles::ReadFile(Path(made.name));
  ASSERT_EQ(chmod(Path(made.name).c_str(), 0444), 0);
  ASSERT_EQ(chmod(made.hostCopy.c_str(), 0444), 0);
  EXPECT_NE(RunBoth(made, "/P"), 0);
  EXPECT_TRUE(hostfiles::ReadFile(Path(made.name)) == before) << "the image is as it was";
  chmod(Path(made.name).c_str(), 0644);
  unlink(made.hostCopy.c_str());
}

// At a console (wine's, on a pseudo-terminal): a key ends the wait, a
// function key's whole sequence is one key, and Ctrl-C is the break. Wine
// draws the console itself, so only the exit codes and the cursor shown
// again are compared.
TEST_F(UnderWine, AtAConsoleOneKeyEndsTheWaitAndCtrlCIsABreak) {
  for (const auto& c : hostcases::KeysAtThePrompt()) {
    SCOPED_TRACE(c.what);
    int terminal = -1;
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
    bool closed = false;
    for (;;) {
      struct pollfd ready = {terminal, POLLIN, 0};
      if (poll(&ready, 1, 30'000) <= 0) break;
      const ssize_t got = read(terminal, buffer, sizeof(buffer));
      if (got <= 0) break;
      seen.append(buffer, got);
      if (!typed && seen.find("More Help *") != std::string::npos) {
        ASSERT_EQ(write(terminal, c.key.data(), c.key.size()), static_cast<ssize_t>(c.key.size()));
        typed = true;
      }
      // The console is the program's own: its window waits for a key.
      if (typed && !closed && seen.find(kCloseWindow) != std::string::npos) {
        ASSERT_EQ(write(terminal, "x", 1), 1);
        closed = true;
      }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(typed) << seen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    const std::string afterPrompt = seen.substr(seen.find("More Help *"));
    EXPECT_NE(afterPrompt.find("\x1b[>5l"), std::string::npos) << afterPrompt;
  }
}

// The program at a terminal of its own, as wine makes a console of it:
// what the terminal showed and the exit code; a key is typed once the
// window asks for one.
struct AtATerminal {
  std::string seen;
  int exitCode = -1;
  bool asked = false;
};

AtATerminal RunAtATerminal(const std::string& directory, const std::vector<std::string>& words) {
  AtATerminal run;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) hostfiles::EndChildSetup("cannot enter " + directory);
    SetWineEnvironment();
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> argv;
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    hostfiles::EndChildSetup("cannot run wine");
  }
  // Read until the program has ended: wine's console may hold the terminal
  // open a while longer.
  char buffer[1024];
  int status = 0;
  bool ended = false;
  for (int waited = 0; !ended && waited < 60; ++waited) {
    struct pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, 500) > 0) {
      const ssize_t got = read(terminal, buffer, sizeof(buffer));
      if (got <= 0) break;
      run.seen.append(buffer, got);
    }
    if (!run.asked && run.seen.find(kCloseWindow) != std::string::npos) {
      if (write(terminal, "x", 1) != 1) break;
      run.asked = true;
    }
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  close(terminal);
  if (!ended) waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Started in a console of its own (a double-click, a drop) the program
// waits for a key before the window closes; started from a prompt, whose
// console has other processes, it ends at once.
TEST_F(UnderWine, OnlyAConsoleOfItsOwnWaitsForAKeyBeforeItCloses) {
  const AtATerminal own = RunAtATerminal(directory_, {kWine, BAUDLIFT_WIN32_EXE, "--version"});
  EXPECT_TRUE(own.asked) << own.seen;
  EXPECT_EQ(own.exitCode, 0);
  const AtATerminal fromPrompt =
      RunAtATerminal(directory_, {kWine, "cmd", "/c", BAUDLIFT_WIN32_EXE, "--version"});
  EXPECT_FALSE(fromPrompt.asked) << fromPrompt.seen;
  EXPECT_NE(fromPrompt.seen.find("baudlift 1.11"), std::string::npos) << fromPrompt.seen;
  EXPECT_EQ(fromPrompt.exitCode, 0);
}

// A folder of a Japanese name in an error line reaches the console as
// UTF-16, which wine's console shows on the terminal as UTF-8; the
// system's words for the error follow.
TEST_F(UnderWine, AJapaneseNameInAnErrorLineIsReadableAtTheConsole) {
  const std::string name = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // 日本語
  const AtATerminal run =
      RunAtATerminal(directory_, {kWine, BAUDLIFT_WIN32_EXE, "--in", name, "/N"});
  EXPECT_EQ(run.exitCode, 66);
  EXPECT_NE(run.seen.find(name), std::string::npos) << run.seen;
  EXPECT_NE(run.seen.find("File not found."), std::string::npos) << run.seen;
}

}  // namespace

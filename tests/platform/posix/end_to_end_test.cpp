// The host program itself, run in a fresh directory for every case: the
// cases every host runner takes (host_cases.h), then what only POSIX has.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/child_process.h"
#include "support/fixture_builder.h"
#include "support/host_cases.h"
#include "support/host_files.h"
#include "support/judge.h"
#include "support/scenarios.h"
#include "support/transcripts.h"

namespace {

namespace t = transcript;
using hostcases::Launch;
using hostcases::Outcome;
using scenario::CaseFile;

// Said beside a child's exit code, for the code that is not the program's.
constexpr char kSetupFailed[] =
    "exit 202 is the child's setup failing before the program ran: its line on standard error says "
    "which step and why";

// The program as the ordinary user runs it: a copy in a folder of its own
// that the user can reach, since the build tree may lie under a folder only
// its owner may enter. Made once, removed when the tests end.
class ProgramCopy {
 public:
  ~ProgramCopy() {
    if (!folder_.empty()) hostfiles::RemoveTree(folder_);
  }
  const std::string& Path() {
    if (path_.empty()) {
      char pattern[] = "/tmp/baudlift-e2e-program-XXXXXX";
      folder_ = mkdtemp(pattern);
      chmod(folder_.c_str(), 0755);
      path_ = folder_ + "/baudlift";
      hostfiles::WriteFile(path_, hostfiles::ReadFile(BAUDLIFT_PROGRAM));
      chmod(path_.c_str(), 0755);
    }
    return path_;
  }

 private:
  std::string folder_;
  std::string path_;
};
ProgramCopy programCopy;

constexpr hostcases::Host kLinux = {
    .windows = false,
    .folderPattern = "/tmp/baudlift-e2e-XXXXXX",
    .placesInside = false,
    .hasOrdinaryUser = true,
};

class EndToEnd : public hostcases::HostRun {
 protected:
  EndToEnd() : HostRun(kLinux) {}

  Outcome Start(const Launch& launch) const override { return StartWrapped(launch, {}); }

  // Runs the program under `wrapper`, a program that runs it (strace).
  Outcome StartWrapped(const Launch& launch, const std::vector<std::string>& wrapper) const {
    const std::string program = launch.unprivileged ? programCopy.Path() : BAUDLIFT_PROGRAM;
    std::vector<std::string> words = wrapper;
    if (launch.killAfterSeconds > 0) {
      words.insert(words.begin(),
                   {"/usr/bin/timeout", "-s", "KILL", std::to_string(launch.killAfterSeconds)});
    }
    words.push_back(program);
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    const childprocess::Ended ended = childprocess::RunForked(
        [&] {
          if (launch.bothStreams) dup2(1, 2);
          if (!launch.standardOutput.empty())
            dup2(open(launch.standardOutput.c_str(), O_WRONLY), 1);
          if (launch.outputGone) {
            int gone[2];
            if (pipe(gone) != 0) hostfiles::EndChildSetup("cannot make a pipe");
            close(gone[0]);
            dup2(gone[1], 1);
          }
          if (chdir(directory_.c_str()) != 0)
            hostfiles::EndChildSetup("cannot enter " + directory_);
          setenv("TZ", "UTC", 1);
          // The host's lines in English, its texts UTF-8, unless the case asks
          // for a language.
          for (const char* name : {"LC_ALL", "LC_MESSAGES", "BAUDLIFT_LANG"}) unsetenv(name);
          setenv("LANG", "C.UTF-8", 1);
          for (const auto& [name, value] : launch.environment)
            setenv(name.c_str(), value.c_str(), 1);
          if (launch.fileSizeLimit != RLIM_INFINITY) {
            // The signal the limit sends keeps its default action, which would
            // end the program: the program itself ignores it.
            signal(SIGXFSZ, SIG_DFL);
            const struct rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
          }
          if (launch.unprivileged && !hostfiles::DropToOrdinaryUser()) {
            hostfiles::EndChildSetup("cannot become user 65534");
          }
          std::vector<char*> argv;
          for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
          argv.push_back(nullptr);
          execv(argv[0], argv.data());
          hostfiles::EndChildSetup(std::string("cannot run ") + argv[0]);
        },
        launch.input);
    Outcome outcome{ended.output, ended.exitCode, ended.signal};
    EXPECT_NE(outcome.exitCode, hostfiles::kChildSetupFailed) << kSetupFailed;
    return outcome;
  }
};

class EndToEndScenario : public EndToEnd, public testing::WithParamInterface<scenario::Scenario> {};

TEST_P(EndToEndScenario, TranscriptsAndFilesLeftAsTheCoreGivesThem) {
  ExpectScenarioAsTheCoreGivesIt(GetParam());
}

INSTANTIATE_TEST_SUITE_P(All, EndToEndScenario, testing::ValuesIn(scenario::All()),
                         [](const auto& info) { return info.param.name; });

class EndToEndCase : public EndToEnd, public testing::WithParamInterface<hostcases::HostCase> {};

TEST_P(EndToEndCase, AsEveryHostRunnerTakesIt) { (this->*GetParam().check)(); }

INSTANTIATE_TEST_SUITE_P(Host, EndToEndCase, testing::ValuesIn(hostcases::HostRun::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

using fixture::kFound;
using fixture::kV3;

// Another program holding the image, by a lock of either kind: refused
// before anything is read.
TEST_F(EndToEnd, AnImageAnotherProgramHoldsIsRefused) {
  const std::string image = directory_ + "-floppy.img";
  MakeFloppy(image);
  const std::string before = hostfiles::ReadFile(image);
  Launch launch{{"--image", image, "/N"}, ""};
  launch.bothStreams = true;
  const int holder = open(image.c_str(), O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const Outcome locked = Start(launch);
  close(holder);
  EXPECT_EQ(locked.output, "baudlift: --image " + image + ": in use by another program\n");
  EXPECT_EQ(locked.exitCode, 75);
  // A lock of the other kind, on a byte range, refuses it as well.
  const int ranger = open(image.c_str(), O_RDWR);
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_len = 512;
  ASSERT_EQ(fcntl(ranger, F_OFD_SETLK, &range), 0);
  const Outcome ranged = Start(launch);
  close(ranger);
  EXPECT_EQ(ranged.exitCode, 75) << ranged.output;
  EXPECT_TRUE(hostfiles::ReadFile(image) == before) << "the image is as it was";
  unlink(image.c_str());
}

// Another run working in the folder: a second is refused before it reads or
// writes anything, with one line naming the folder as it was given, or as
// the program found it.
TEST_F(EndToEnd, ASecondRunOnTheFolderIsRefusedWith75) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  const int holder = open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } rows[] = {{{"/P"}, directory_}, {{"--in", ".", "/N"}, "."}};
  for (const auto& row : rows) {
    Launch launch{row.arguments, ""};
    launch.bothStreams = true;
    const Outcome refused = Start(launch);
    EXPECT_EQ(refused.output, "baudlift: " + row.named + ": in use by another run of baudlift\n");
    EXPECT_EQ(refused.exitCode, 75);
  }
  close(holder);
  // A folder name that holds terminal commands is shown as text.
  const std::string odd = directory_ + "/A\x1B[2J\aB";
  ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
  const int oddHolder = open(odd.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(oddHolder, LOCK_EX), 0);
  Launch launch{{"--in", odd, "/P"}, ""};
  launch.bothStreams = true;
  const Outcome shown = Start(launch);
  close(oddHolder);
  rmdir(odd.c_str());
  EXPECT_EQ(shown.output,
            "baudlift: " + directory_ + "/A\\x1B[2J\\x07B: in use by another run of baudlift\n");
  EXPECT_EQ(shown.exitCode, 75);
  const auto left = Files();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].bytes == fixture::Unpatched(kV3));
  EXPECT_EQ(left[0].stamp, kFound);
}

// Two runs at once, as they met before the folder had a lock: the first
// held at its first rename with its output whole, the second slowed in
// every write and killed. The second never touches a file; the first ends
// as it would alone.
TEST_F(EndToEnd, TwoRunsAtOnceNeverShareAFile) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  const Outcome alone = Run("/P");
  ASSERT_EQ(alone.exitCode, 0) << alone.output;
  const auto whole = Files();
  Clear();
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  // Each in a process group of its own, so that the program is killed, not
  // only its tracer.
  const auto spawn = [this](const std::string& inject, const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      if (chdir(directory_.c_str()) != 0) _exit(hostfiles::kChildSetupFailed);
      setenv("TZ", "UTC", 1);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execl("/usr/bin/strace", "strace", "-qq", "-o", "/dev/null", "-e", inject.c_str(),
            BAUDLIFT_PROGRAM, "/P", nullptr);
      _exit(hostfiles::kChildSetupFailed);
    }
    setpgid(pid, pid);
    return pid;
  };
  const std::string firstOutput = directory_ + "-first.txt";
  const std::string secondOutput = directory_ + "-second.txt";
  const pid_t first = spawn("inject=renameat2:delay_enter=1500000:when=1", firstOutput);
  // The first run's output is whole before its rename.
  for (int tries = 0; tries < 500; ++tries) {
    struct stat status;
    if (stat(Path("BAUDLIFT.DRV").c_str(), &status) == 0 && status.st_size == kV3.size) break;
    usleep(10'000);
  }
  const pid_t second = spawn("inject=write:delay_enter=400000", secondOutput);
  usleep(300'000);
  kill(-second, SIGKILL);
  int status = 0;
  waitpid(second, &status, 0);
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(judge::WithoutFreeSpace(hostfiles::ReadFile(firstOutput)),
            judge::WithoutFreeSpace(alone.output));
  const auto left = Files();
  ASSERT_EQ(left.size(), whole.size());
  for (size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].name, whole[i].name);
    EXPECT_TRUE(left[i].bytes == whole[i].bytes) << left[i].name;
    EXPECT_EQ(left[i].stamp, whole[i].stamp) << left[i].name;
  }
  unlink(firstOutput.c_str());
  unlink(secondOutput.c_str());
}

// A signal the parent ignores (nohup ignores a hang-up; a shell ignores the
// break and the quit key for a background job; a trap can ignore a
// termination) stays ignored, whether it comes before the held stretch or
// inside it; one it does not ignore ends the program as ever: the break with
// 255, any other by itself once the files are whole.
TEST_F(EndToEnd, ASignalTheParentIgnoresNeverEndsTheRun) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  const Outcome alone = Run("/N");
  ASSERT_EQ(alone.exitCode, 0) << alone.output;
  const auto whole = Files();
  struct Parent {
    const char* name;
    std::vector<std::string> wrapper;
    std::set<int> ignored;
    bool byShell;  // the shell's wait tells a signal's end as 128 + its number
  };
  const Parent parents[] = {
      {"nohup", {"/usr/bin/nohup"}, {SIGHUP}, false},
      {"background job", {"/bin/sh", "-c", "\"$0\" \"$@\" & wait $!"}, {SIGINT, SIGQUIT}, true},
      {"trap", {"/bin/sh", "-c", "trap '' TERM; exec \"$0\" \"$@\""}, {SIGTERM}, false},
  };
  const struct {
    const char* name;
    const char* call;  // the call on whose entry the signal comes
    bool held;
  } moments[] = {{"before the held stretch", "statfs", false}, {"inside it", "fsync", true}};
  int rows = 0;
  for (const auto& parent : parents) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      for (const auto& moment : moments) {
        SCOPED_TRACE(std::string(parent.name) + ", " + strsignal(signal) + " " + moment.name);
        Clear();
        Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
        std::vector<std::string> wrapper = parent.wrapper;
        for (const std::string& word :
             {std::string("/usr/bin/strace"), std::string("-qq"), std::string("-o"),
              std::string("/dev/null"), std::string("-e"),
              "inject=" + std::string(moment.call) + ":signal=" + sigabbrev_np(signal) +
                  ":when=1"}) {
          wrapper.push_back(word);
        }
        Launch launch{{"/N"}, ""};
        const Outcome run = StartWrapped(launch, wrapper);
        ++rows;
        const bool ignored = parent.ignored.count(signal) != 0;
        const int endedBy = parent.byShell && run.exitCode > 128 ? run.exitCode - 128 : run.signal;
        if (ignored) {
          EXPECT_EQ(run.exitCode, 0);
          EXPECT_EQ(judge::WithoutFreeSpace(run.output), judge::WithoutFreeSpace(alone.output));
        } else if (signal == SIGINT) {
          EXPECT_EQ(run.exitCode, 255);
        } else {
          EXPECT_EQ(endedBy, signal) << "exit " << run.exitCode;
        }
        const auto left = Files();
        if (ignored || moment.held) {
          ASSERT_EQ(left.size(), whole.size());
          for (size_t i = 0; i < left.size(); ++i) {
            EXPECT_TRUE(left[i].name == whole[i].name && left[i].bytes == whole[i].bytes)
                << left[i].name;
          }
        } else {
          ASSERT_EQ(left.size(), 1u);
          EXPECT_TRUE(left[0].bytes == fixture::Unpatched(kV3));
        }
      }
    }
  }
  printf("%d runs with a parent that ignores some of the signals\n", rows);
}

TEST_F(EndToEnd, ACaseVariantOfTheDriverNameNeverCostsTheDriver) {
  // The second rename is refused by the variant; the undo of the first is
  // not, and COMM.DRV is back.
  const fixture::Image unpatched = fixture::Unpatched(kV3);
  const fixture::Image patched = fixture::Patched(kV3);
  const struct {
    const char* option;
    const fixture::Image& driver;
    std::string verdict;
    CaseFile output;
  } cases[] = {
      {"/P", unpatched, t::OriginalVerdict(), {"BAUDLIFT.DRV", patched, fixture::kVersionTime}},
      {"/B", patched, t::PatchedVerdict(), {"COMM_ORG.DRV", unpatched, kFound}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Put({"COMM.DRV", c.driver, kFound});
    Put({"comm.drv", {7}, kFound});
    const Outcome outcome = Run(c.option);
    EXPECT_EQ(outcome.output, t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                  c.verdict + "Runtime error 005 at 0000:0F3A.\r\n");
    EXPECT_EQ(outcome.exitCode, platform::kErrorAccessDenied);
    std::vector<CaseFile> left = {
        c.output, {"COMM.DRV", c.driver, kFound}, {"comm.drv", {7}, kFound}};
    std::sort(left.begin(), left.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ExpectFiles(left);
    for (const auto& file : Files()) unlink(Path(file.name).c_str());
  }
}

TEST_F(EndToEnd, AFolderThatCannotBeListedIsSearchedByName) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  ASSERT_EQ(chmod(directory_.c_str(), 0333), 0);
  Launch launch;
  launch.arguments = {"/N"};
  launch.unprivileged = true;
  const Outcome outcome = Start(launch);
  ASSERT_EQ(chmod(directory_.c_str(), 0777), 0);
  EXPECT_EQ(outcome.output, t::Banner(true) + t::DiskSpace(PrintedFreeSpace(outcome.output)) +
                                t::OriginalVerdict() + t::Congratulation());
  EXPECT_EQ(outcome.exitCode, 0);
  ExpectFiles({{"BAUDLIFT.DRV", fixture::Patched(kV3), fixture::kVersionTime},
               {"COMM.DRV", fixture::Unpatched(kV3), kFound}});
}

// Waits until the program is inside its key wait: the system call it is
// blocked in is ppoll, entered only once the terminal is set up. False if it
// ended first or did not get there within ten seconds.
bool WaitUntilInKeyWait(pid_t child) {
  const std::string path = "/proc/" + std::to_string(child) + "/syscall";
  const std::string inPoll = std::to_string(SYS_ppoll) + " ";
  const struct timespec pause = {0, 1'000'000};
  for (int tries = 0; tries < 10'000; ++tries) {
    const std::string state = hostfiles::ReadFile(path);
    if (state.empty()) return false;
    if (state.rfind(inPoll, 0) == 0) return true;
    nanosleep(&pause, nullptr);
  }
  return false;
}

// Reads what the program writes until it closes its end.
void ReadToEnd(int fd, std::string* seen) {
  char buffer[1024];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) seen->append(buffer, got);
}

// Reads what the program wrote to its terminal and the test has not read
// yet, once the program ended; the test holding the terminal open too, its
// end is never seen.
void ReadWhatIsLeft(int terminal, std::string* seen) {
  char buffer[1024];
  struct pollfd ready = {terminal, POLLIN, 0};
  while (poll(&ready, 1, 100) > 0) {
    const ssize_t got = read(terminal, buffer, sizeof(buffer));
    if (got <= 0) break;
    seen->append(buffer, got);
  }
}

// Starts the program on a pseudo-terminal in `folder` (a run takes its
// folder from other runs) and reads until the help prompt.
pid_t StartAtTerminal(const std::string& folder, int* terminal, std::string* seen) {
  const pid_t child = forkpty(terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(hostfiles::kChildSetupFailed);
    // A quit signal's default action leaves no core file behind.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    execl(BAUDLIFT_PROGRAM, BAUDLIFT_PROGRAM, "/?", static_cast<char*>(nullptr));
    hostfiles::EndChildSetup("cannot run " BAUDLIFT_PROGRAM);
  }
  char buffer[1024];
  while (seen->find("More Help *") == std::string::npos) {
    struct pollfd ready = {*terminal, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    const ssize_t got = read(*terminal, buffer, sizeof(buffer));
    if (got <= 0) break;
    seen->append(buffer, got);
  }
  return child;
}

// A key typed at the help prompt: echoed once by the program if printable,
// and all of it taken, a function key's or cursor key's whole sequence
// included, so that nothing is left for the shell; Ctrl-C a break, the
// cursor shown again and nothing after it. The test holds the terminal open
// itself to see what input is left once the program ends.
TEST_F(EndToEnd, AKeyAtTheTerminalIsEchoedOnceByTheProgramAndTakenWhole) {
  const std::string prompt = "More Help *";
  for (const auto& k : hostcases::KeysAtThePrompt()) {
    SCOPED_TRACE(k.what);
    int terminal = -1;
    std::string seen;
    const pid_t child = StartAtTerminal(directory_, &terminal, &seen);
    ASSERT_NE(seen.find(prompt), std::string::npos) << seen;
    const int held = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // The prompt is written just before the key wait turns the echo off.
    ASSERT_TRUE(WaitUntilInKeyWait(child));
    ASSERT_EQ(write(terminal, k.key.data(), k.key.size()), static_cast<ssize_t>(k.key.size()));
    int status = 0;
    waitpid(child, &status, 0);
    ReadWhatIsLeft(terminal, &seen);
    struct termios settings;
    ASSERT_EQ(tcgetattr(held, &settings), 0);
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(held, TCSANOW, &settings), 0);
    char buffer[64];
    const ssize_t left = read(held, buffer, sizeof(buffer));
    close(held);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), k.exitCode) << kSetupFailed;
    if (k.exitCode == 0) {
      EXPECT_NE(seen.find(prompt + k.echo + "\r\x1b[2K\x1b[>5l Sub Option"), std::string::npos)
          << seen;
    } else {
      EXPECT_EQ(seen.substr(seen.find(prompt) + prompt.size()), "\x1b[>5l") << seen;
    }
    EXPECT_EQ(std::string(buffer, left > 0 ? left : 0), "") << "left for the shell";
  }
}

// The interrupt signal while the key wait reads a pipe (Ctrl-C at a
// terminal is a row of the keys above).
TEST_F(EndToEnd, ABreakAtThePromptShowsTheCursorAgainAndEndsWith255) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t waiting = fork();
  if (waiting == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    if (chdir(directory_.c_str()) != 0) _exit(hostfiles::kChildSetupFailed);
    execl(BAUDLIFT_PROGRAM, BAUDLIFT_PROGRAM, static_cast<char*>(nullptr));
    hostfiles::EndChildSetup("cannot run " BAUDLIFT_PROGRAM);
  }
  close(input[0]);
  close(output[1]);
  ASSERT_TRUE(WaitUntilInKeyWait(waiting));
  kill(waiting, SIGINT);
  std::string written;
  ReadToEnd(output[0], &written);
  int status = 0;
  waitpid(waiting, &status, 0);
  close(input[1]);
  close(output[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << kSetupFailed;
  EXPECT_EQ(written, hostcases::BrokenAtThePrompt());
}

// A shutdown, a closed terminal or the quit key at the help prompt: the
// terminal is as it was (echo and line editing on), the cursor is shown
// again, and the program ends by that signal, so that its parent sees it.
TEST_F(EndToEnd, ASignalAtThePromptPutsTheTerminalBackAndEndsTheProgramByIt) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    int terminal = -1;
    std::string seen;
    const pid_t child = StartAtTerminal(directory_, &terminal, &seen);
    ASSERT_NE(seen.find("More Help *"), std::string::npos) << seen;
    const int held = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(WaitUntilInKeyWait(child));
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    ReadWhatIsLeft(terminal, &seen);
    struct termios settings;
    ASSERT_EQ(tcgetattr(held, &settings), 0);
    close(held);
    close(terminal);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    const std::string prompt = "More Help *";
    EXPECT_EQ(seen.substr(seen.find(prompt) + prompt.size()), "\x1b[>5l") << seen;
    EXPECT_EQ(settings.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  }
}

// An image file without write bits is a write-protected disk, for root
// too: the run stops where DOS stops on one, and the image is as it was.
TEST_F(EndToEnd, AnImageWithoutWriteBitsIsAWriteProtectedDisk) {
  const std::string image = directory_ + "-protected.img";
  MakeFloppy(image);
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  const std::string before = hostfiles::ReadFile(image);
  const Outcome run = Start(Launch{{"--image", image, "/P"}, ""});
  EXPECT_NE(run.exitCode, 0) << run.output;
  EXPECT_TRUE(hostfiles::ReadFile(image) == before) << "the image is as it was";
  unlink(image.c_str());
}

// An image named through a symbolic link: the link is followed, the file it
// leads to is patched and locked, and the link stays a link.
TEST_F(EndToEnd, AnImageNamedThroughALinkIsTheFileItLeadsTo) {
  const std::string image = directory_ + "-target.img";
  const std::string link = directory_ + "-link.img";
  MakeFloppy(image);
  const std::string before = hostfiles::ReadFile(image);
  ASSERT_EQ(symlink(image.c_str(), link.c_str()), 0);
  Launch launch{{"--image", link, "/N"}, ""};
  launch.bothStreams = true;
  const int holder = open(image.c_str(), O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(Start(launch).exitCode, 75);
  close(holder);
  const Outcome run = Start(launch);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(hostfiles::ReadFile(image) == before) << "the file the link leads to is patched";
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  unlink(link.c_str());
  unlink(image.c_str());
}

// The image file's flushes seen from outside, on a 1.44 MB floppy: every
// write of --image falls in the data clusters, a FAT copy or the folder's
// entries; the data and the FAT copies are one stage, and between it and
// the entries, and after the last write, the image is flushed; so a power
// cut leaves an entry only over a chain on the disk, and a chain's release
// only after the entry that held it.
TEST_F(EndToEnd, AnImagesWritesAreFlushedBetweenTheChainsAndTheEntries) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  constexpr size_t kFat2 = 512 + 9 * 512;
  constexpr size_t kRoot = 512 + 18 * 512;
  constexpr size_t kData = 33 * 512;
  const std::string image = directory_ + "-flushed.img";
  const std::string tracePath = directory_ + "-flushed.trace";
  MakeFloppy(image);
  const std::string made = hostfiles::ReadFile(image);
  const size_t system = made.find("SYSTEM     ");
  ASSERT_NE(system, std::string::npos);
  const size_t folder = kData + (static_cast<uint8_t>(made[system + 26]) - 2) * 512;
  for (const std::string option : {"/P", "/R", "/B", "/N"}) {
    SCOPED_TRACE(option);
    if (option == "/N") hostfiles::WriteFile(image, made);
    Launch launch{{"--image", image, option}, ""};
    const Outcome run = StartWrapped(launch, {"/usr/bin/strace", "-qq", "-e",
                                              "trace=pwrite64,fsync,fdatasync", "-o", tracePath});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = hostfiles::ReadFile(tracePath);
    std::vector<std::string> stages;
    size_t at = 0;
    while (at < trace.size()) {
      size_t end = trace.find('\n', at);
      if (end == std::string::npos) end = trace.size();
      const std::string line = trace.substr(at, end - at);
      at = end + 1;
      std::string stage;
      if (line.starts_with("fsync(") || line.starts_with("fdatasync(")) {
        stage = "flush";
      } else if (line.starts_with("pwrite64(")) {
        const size_t close = line.rfind(") = ");
        const size_t comma = line.rfind(", ", close);
        const size_t offset = std::stoull(line.substr(comma + 2, close - comma - 2));
        stage = offset < kFat2                 ? "FAT 1"
                : offset < kRoot               ? "FAT 2"
                : offset < kData               ? "entries"
                : offset / 512 == folder / 512 ? "entries"
                                               : "data";
      } else {
        continue;
      }
      if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    }
    std::string order;
    for (const auto& stage : stages) order += (order.empty() ? "" : ", ") + stage;
    auto kind = [](const std::string& stage) { return stage == "entries" ? 0 : 1; };
    for (size_t i = 1; i < stages.size(); ++i) {
      EXPECT_TRUE(stages[i - 1] == "flush" || stages[i] == "flush" ||
                  kind(stages[i - 1]) == kind(stages[i]))
          << order;
    }
    for (const char* stage : {"data", "FAT 1", "FAT 2", "entries"})
      EXPECT_NE(std::find(stages.begin(), stages.end(), stage), stages.end())
          << stage << ": " << order;
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), "flush") << order;
    printf("%s: %s\n", option.c_str(), order.c_str());
  }
  unlink(tracePath.c_str());
  unlink(image.c_str());
}

// From outside, on the real program: strace fails every system call the
// program makes once started, one at a time, with the errors the kernel can
// give that call (EIO for the calls that reach a disk, ENOSPC too for
// writes, and each other call's own), and delivers a break, a termination
// and a hang-up on entry to each. The C library's memory calls (brk, mmap
// and the like) are not failed: their failure tests the library, not the
// program. The judge
// (judge.h) takes each run against the run without faults: the driver is
// never lost, no file is left incomplete, a break always ends with 255 and
// the other two by themselves, and a failure with its DOS number or one of
// the program's refusals.
// An error the program takes in its stride: the run ends as without it.
constexpr int kTakenInStride = 0;

struct TracedMode {
  std::string option;
  fixture::Image driver;
  std::string keys = "";  // standard input, for the help's key wait
  // A file there before the run, holding the driver as found before its
  // patch (the backup a patch leaves): the run's output is written over it.
  std::string backup = "";
};

std::string Key(const TracedMode& mode) {
  return mode.option + (mode.backup.empty() ? "" : " over " + mode.backup);
}

void PrintTo(const TracedMode& mode, std::ostream* out) { *out << mode.option; }

class EndToEndUnderStrace : public EndToEnd, public testing::WithParamInterface<TracedMode> {
 protected:
  // Where a call lies: before the stretch that holds a break, inside it
  // (from the call that blocks the break and the other held signals to the
  // one that lets them through), or after it.
  enum class Stage { kBefore, kHeld, kAfter };
  struct Call {
    std::string name;
    int nth;
    Stage stage;
    bool console;  // a write to standard output
  };

  // The calls of a traced run from the program's start on (its first call
  // is the break handler's installation), each with its number among the
  // calls of that name (the question whether the parent ignores the break
  // comes before it). The end of the program is not a call that can fail.
  static std::vector<Call> ProgramCalls(const std::string& trace) {
    const std::string kHeld = "[HUP INT QUIT TERM]";
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    bool started = false;
    Stage stage = Stage::kBefore;
    size_t at = 0;
    while (at < trace.size()) {
      size_t end = trace.find('\n', at);
      if (end == std::string::npos) end = trace.size();
      const std::string line = trace.substr(at, end - at);
      at = end + 1;
      const size_t open = line.find('(');
      if (open == std::string::npos || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0)
        continue;
      const std::string name = line.substr(0, open);
      if (line.rfind("rt_sigaction(SIGINT, {", 0) == 0) started = true;
      const int nth = ++seen[name];
      if (line.rfind("rt_sigprocmask(SIG_BLOCK, " + kHeld, 0) == 0) stage = Stage::kHeld;
      if (started && name != "exit_group") {
        calls.push_back({name, nth, stage, line.rfind("write(1,", 0) == 0});
      }
      if (line.rfind("rt_sigprocmask(SIG_UNBLOCK, " + kHeld, 0) == 0) stage = Stage::kAfter;
    }
    return calls;
  }

  struct Result {
    std::string output;
    int exitCode;
    int signal;
    judge::Files files;
  };

  static std::vector<scenario::CaseFile> Before() {
    std::vector<scenario::CaseFile> files = {{"COMM.DRV", GetParam().driver, kFound}};
    if (!GetParam().backup.empty())
      files.push_back({GetParam().backup, fixture::Unpatched(kV3), kFound});
    return files;
  }

  Result RunTraced(const std::vector<std::string>& strace) const {
    for (const auto& file : Files()) unlink(Path(file.name).c_str());
    for (const auto& file : Before()) Put(file);
    Launch launch;
    launch.arguments = {GetParam().option};
    launch.input = GetParam().keys;
    std::vector<std::string> wrapper = {"/usr/bin/strace", "-qq"};
    wrapper.insert(wrapper.end(), strace.begin(), strace.end());
    const Outcome outcome = StartWrapped(launch, wrapper);
    Result result = {outcome.output, outcome.exitCode, outcome.signal, {}};
    for (const auto& file : Files()) result.files.push_back({file.name, file.bytes, file.stamp});
    return result;
  }

  // What went wrong in `run`, failing `call` with the DOS number `number`, or
  // with 255 a break, or with `signal` a termination.
  std::vector<std::string> Violations(const Result& clean, const Result& run, const Call& call,
                                      int number, int signal) const {
    judge::Record record;
    record.mode = static_cast<char>(std::toupper(static_cast<unsigned char>(GetParam().option[1])));
    for (const auto& file : Before()) record.before.push_back({file.name, file.bytes, file.stamp});
    record.done = clean.files;
    record.doneTranscript = clean.output;
    record.doneExit = clean.exitCode;
    record.after = run.files;
    record.transcript = run.output;
    record.exitCode = run.exitCode;
    record.signal = run.signal;
    judge::Faults& came = record.faults;
    came.stage = call.stage == Stage::kBefore ? judge::Stage::kBeforeHold : judge::Stage::kFromHold;
    came.signal = signal;
    came.breakCame = signal == 0 && number == 255;
    if (signal == 0 && number != 255 && number != kTakenInStride) {
      came.failed = true;
      came.numbers = {number};
      // The key wait (the help's held stretch) takes a failed read as the
      // end of input, and does not check the key's echo.
      came.keyWaitFailed = call.stage == Stage::kHeld && !GetParam().keys.empty();
      came.stampFailed = call.name == "utimensat";
      came.consoleFailed = call.console;
      came.removalFailed = call.name == "unlink";
      came.removalsKnown = true;
    }
    return judge::Violations(record);
  }
};

// The errors the kernel can give `call`, each with the DOS number the run
// must then end with, or kTakenInStride. The signal calls fail only for arguments the program
// never passes, and the memory calls are the C library's.
std::vector<std::pair<std::string, int>> KernelErrors(const std::string& call) {
  using Errors = std::vector<std::pair<std::string, int>>;
  static const std::map<std::string, Errors> kOwn = {
      {"read", {{"EIO", platform::kErrorReadFault}}},
      {"pread64", {{"EIO", platform::kErrorReadFault}}},
      {"write", {{"EIO", platform::kErrorWriteFault}, {"ENOSPC", platform::kErrorShortWrite}}},
      {"pwrite64", {{"EIO", platform::kErrorWriteFault}, {"ENOSPC", platform::kErrorShortWrite}}},
      {"fsync",
       {{"EIO", platform::kErrorWriteFault},
        {"ENOSPC", platform::kErrorShortWrite},
        {"EINTR", kTakenInStride}}},
      {"flock", {{"ENOLCK", kTakenInStride}, {"EINTR", kTakenInStride}}},
      {"lseek", {}},
      {"rt_sigtimedwait", {{"EAGAIN", kTakenInStride}}},
      {"ioctl", {{"ENOTTY", kTakenInStride}}},
  };
  static const std::set<std::string> kNever = {
      "brk",     "mmap",         "munmap",         "mprotect",      "mremap",
      "madvise", "rt_sigaction", "rt_sigprocmask", "rt_sigpending", "rt_sigreturn",
      "getpid",  "gettid",       "tgkill",
  };
  if (kNever.count(call) != 0) return {};
  const auto own = kOwn.find(call);
  if (own != kOwn.end()) return own->second;
  return {{"EIO", platform::kErrorGeneralFailure}};
}

TEST_P(EndToEndUnderStrace, EveryCallFailingOrBrokenInTurn) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string tracePath = directory_ + ".trace";
  const Result clean = RunTraced({"-o", tracePath});
  const std::string trace = hostfiles::ReadFile(tracePath);
  unlink(tracePath.c_str());
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  const std::vector<Call> calls = ProgramCalls(trace);
  ASSERT_GT(calls.size(), 20u) << trace;
  int runs = 0;
  int violations = 0;
  std::map<std::string, std::map<Stage, int>> signals;
  for (const auto& call : calls) {
    struct Fault {
      std::string inject;
      int number;
      int signal = 0;
    };
    std::vector<Fault> faults = {
        {"signal=SIGINT", 255}, {"signal=SIGTERM", 0, SIGTERM}, {"signal=SIGHUP", 0, SIGHUP}};
    for (const auto& [error, number] : KernelErrors(call.name)) {
      faults.push_back({"error=" + error, number});
    }
    for (const auto& fault : faults) {
      const std::string inject =
          "inject=" + call.name + ":" + fault.inject + ":when=" + std::to_string(call.nth);
      const Result run = RunTraced({"-o", "/dev/null", "-e", inject});
      ++runs;
      const std::vector<std::string> found =
          Violations(clean, run, call, fault.number, fault.signal);
      if (!fault.inject.starts_with("error")) ++signals[fault.inject][call.stage];
      if (found.empty()) continue;
      ++violations;
      std::string text;
      for (const auto& violation : found) text += "\n  " + violation;
      ADD_FAILURE() << inject << ":" << text << "\n" << run.output;
    }
  }
  printf("%s: %d runs, %d violations\n", GetParam().option.c_str(), runs, violations);
  for (auto& [kind, stages] : signals) {
    EXPECT_GT(stages[Stage::kHeld], 0) << kind;
    printf("  %s: before the held stretch %d, in it %d, after it %d\n", kind.c_str(),
           stages[Stage::kBefore], stages[Stage::kHeld], stages[Stage::kAfter]);
  }
}

// The flushes seen from outside: the output's before its close, the folder's
// after that close and after every rename, so that each state a power loss
// can leave has the driver whole under COMM.DRV or its backup name.
TEST_P(EndToEndUnderStrace, TheFilesAreOnTheDiskBeforeEachRenameAndAfterTheLast) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string tracePath = directory_ + ".trace";
  const Result run =
      RunTraced({"-f", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,close,openat", "-o",
                 tracePath});
  const std::string trace = hostfiles::ReadFile(tracePath);
  unlink(tracePath.c_str());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The events of the trace, the descriptors named by what they were opened
  // as; only the output's close is of interest.
  std::map<std::string, std::string> opened;
  std::vector<std::string> events;
  std::string output;
  size_t at = 0;
  while (at < trace.size()) {
    size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    // Each line after the number of the process that made the call.
    std::string line = trace.substr(at, end - at);
    at = end + 1;
    line.erase(0, line.find_first_not_of("0123456789 "));
    const size_t result = line.rfind(" = ");
    if (result == std::string::npos) continue;
    const std::string value = line.substr(result + 3, line.find(' ', result + 3) - result - 3);
    const auto quoted = [&line](int n) {
      size_t from = 0;
      for (int i = 0; i < 2 * n - 1; ++i) from = line.find('"', from) + 1;
      return line.substr(from, line.find('"', from) - from);
    };
    const auto descriptor = [&line] {
      return line.substr(line.find('(') + 1, line.find(')') - line.find('(') - 1);
    };
    if (line.starts_with("openat(")) {
      const std::string name = quoted(1);
      opened[value] = name == "." ? "folder" : name;
      if (line.find("O_CREAT") != std::string::npos) output = value;
    } else if (line.starts_with("fsync(") || line.starts_with("fdatasync(")) {
      events.push_back(line.substr(0, line.find('(')) + " " + opened[descriptor()]);
    } else if (line.starts_with("close(") && descriptor() == output) {
      events.push_back("close " + opened[output]);
      output.clear();
    } else if (line.starts_with("rename") && value == "0") {
      events.push_back("rename " + quoted(1) + " " + quoted(2));
    }
  }
  const std::map<std::string, std::vector<std::string>> expected = {
      {"/P",
       {"fsync BAUDLIFT.DRV", "close BAUDLIFT.DRV", "fsync folder", "rename COMM.DRV COMM_ORG.DRV",
        "fsync folder", "rename BAUDLIFT.DRV COMM.DRV", "fsync folder"}},
      {"/N", {"fsync BAUDLIFT.DRV", "close BAUDLIFT.DRV", "fsync folder"}},
      {"/R", {"fsync COMM_ORG.DRV", "close COMM_ORG.DRV", "fsync folder"}},
      {"/B",
       {"fsync COMM_ORG.DRV", "close COMM_ORG.DRV", "fsync folder", "rename COMM.DRV BAUDLIFT.DRV",
        "fsync folder", "rename COMM_ORG.DRV COMM.DRV", "fsync folder"}},
      {"/?", {}},
      // Written beside the file in the way, flushed, then put in its place.
      {"/R over COMM_ORG.DRV",
       {"fsync COMM_ORG.$00", "close COMM_ORG.$00", "rename COMM_ORG.$00 COMM_ORG.DRV",
        "fsync folder"}},
      {"/B over COMM_ORG.DRV",
       {"fsync COMM_ORG.$00", "close COMM_ORG.$00", "rename COMM_ORG.$00 COMM_ORG.DRV",
        "fsync folder", "rename COMM.DRV BAUDLIFT.DRV", "fsync folder",
        "rename COMM_ORG.DRV COMM.DRV", "fsync folder"}},
  };
  const std::string option = GetParam().option;
  EXPECT_EQ(events, expected.at(option == "/O" ? "/B" : Key(GetParam()))) << trace;
  std::string order;
  for (const auto& event : events) order += (order.empty() ? "" : ", ") + event;
  printf("%s: %s\n", option.c_str(), order.empty() ? "no flush, nothing written" : order.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Options, EndToEndUnderStrace,
    testing::Values(TracedMode{"/P", fixture::Unpatched(kV3)},
                    TracedMode{"/N", fixture::Unpatched(kV3)},
                    TracedMode{"/R", fixture::Patched(kV3)},
                    TracedMode{"/B", fixture::Patched(kV3)},
                    TracedMode{"/O", fixture::Patched(kV3, {.oldLayout = true})},
                    TracedMode{"/?", fixture::Unpatched(kV3), "a"},
                    TracedMode{"/R", fixture::Patched(kV3), "", "COMM_ORG.DRV"},
                    TracedMode{"/B", fixture::Patched(kV3), "", "COMM_ORG.DRV"}),
    [](const auto& info) {
      return (info.param.option == "/?" ? std::string("Help") : info.param.option.substr(1)) +
             (info.param.backup.empty() ? "" : "OverTheBackup");
    });

// A run paused at its menu, with its input a pipe still open, holds its
// folder: a second run there, or a second drop of it, is refused with 75,
// until the first has quit.
TEST_F(EndToEnd, ARunPausedAtItsMenuHoldsTheFolder) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t paused = fork();
  if (paused == 0) {
    dup2(input[0], 0);
    close(input[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl(BAUDLIFT_PROGRAM, BAUDLIFT_PROGRAM, directory_.c_str(), static_cast<char*>(nullptr));
    hostfiles::EndChildSetup("cannot run " BAUDLIFT_PROGRAM);
  }
  close(input[0]);
  ASSERT_TRUE(WaitUntilInKeyWait(paused));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/P"}, std::vector<std::string>{directory_}}) {
    Launch launch{arguments, "P"};
    launch.bothStreams = true;
    const Outcome refused = Start(launch);
    EXPECT_EQ(refused.output, "baudlift: " + directory_ + ": in use by another run of baudlift\n");
    EXPECT_EQ(refused.exitCode, 75);
  }
  ASSERT_EQ(write(input[1], "Q", 1), 1);
  close(input[1]);
  int status = 0;
  waitpid(paused, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Run("/P").exitCode, 0);
}

// A folder that cannot be locked for another reason than another run
// holding it is worked in all the same, and one line on standard error
// says so, with the folder and the system's words: a folder without read
// permission (its owner's too), and a lock call that fails.
TEST_F(EndToEnd, AFolderThatCannotBeLockedIsWorkedInAndSaysSo) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Launch unreadable{{"/N"}, ""};
  unreadable.unprivileged = true;
  unreadable.bothStreams = true;
  chmod(directory_.c_str(), 0333);
  const Outcome denied = Start(unreadable);
  chmod(directory_.c_str(), 0700);
  const std::string lead = "baudlift: " + directory_ +
                           ": cannot be locked against other runs of baudlift; worked on without "
                           "the lock: ";
  EXPECT_TRUE(denied.output.starts_with(lead + "Permission denied\n")) << denied.output;
  EXPECT_EQ(denied.exitCode, 0) << denied.output;
  EXPECT_EQ(access(Path("BAUDLIFT.DRV").c_str(), F_OK), 0);
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Clear();
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  Launch failing{{"/N"}, ""};
  failing.bothStreams = true;
  const Outcome failed = StartWrapped(failing, {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e",
                                                "inject=flock:error=EIO:when=1"});
  EXPECT_TRUE(failed.output.starts_with(lead + "Input/output error\n")) << failed.output;
  EXPECT_EQ(failed.exitCode, 0) << failed.output;
}

// An output written beside the file it replaces, whose flush and then
// removal fail: the file it was to replace keeps its bytes and stamp, and
// the last line on standard error names the file left by its side name,
// after the system's words; the transcript calls no file incomplete.
TEST_F(EndToEnd, AnOutputLeftUnderItsSideNameIsNamedByIt) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const fixture::Image unpatched = fixture::Unpatched(kV3);
  const fixture::Image patched = fixture::Patched(kV3);
  const fixture::Image old(kV3.size, 0x5A);
  constexpr uint32_t kOld = 0x3A210000;
  const struct {
    const char* option;
    const fixture::Image& driver;
    const char* replaced;
    const char* left;
  } rows[] = {
      {"/R", patched, "COMM_ORG.DRV", "COMM_ORG.$00"},
      {"/B", patched, "COMM_ORG.DRV", "COMM_ORG.$00"},
      {"/N", unpatched, "BAUDLIFT.DRV", "BAUDLIFT.$00"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    Clear();
    Put({"COMM.DRV", row.driver, kFound});
    Put({row.replaced, old, kOld});
    Launch launch{{row.option}, ""};
    launch.bothStreams = true;
    const Outcome failed = StartWrapped(
        launch, {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "inject=fsync:error=EIO:when=1",
                 "-e", "inject=unlink:error=EACCES:when=1"});
    EXPECT_EQ(failed.exitCode, 160);
    EXPECT_TRUE(failed.output.ends_with(std::string("baudlift: the system's error: Input/output "
                                                    "error\nbaudlift: ") +
                                        row.left + " is left incomplete\n"))
        << failed.output;
    EXPECT_EQ(failed.output.find("DRV is incomplete"), std::string::npos) << failed.output;
    const auto left = Files();
    ASSERT_EQ(left.size(), 3u);
    for (const auto& file : left) {
      if (file.name == "COMM.DRV") {
        EXPECT_TRUE(file.bytes == row.driver);
        EXPECT_EQ(file.stamp, kFound);
      } else if (file.name == row.replaced) {
        EXPECT_TRUE(file.bytes == old) << "the old file untouched";
        EXPECT_EQ(file.stamp, kOld);
      } else {
        EXPECT_EQ(file.name, row.left);
      }
    }
  }
}

// A folder removed while the run works in it, at its last flush: the run
// never says it succeeded.
TEST_F(EndToEnd, AFolderRemovedAtTheLastFlushIsNoSuccess) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  Put({"COMM.DRV", fixture::Patched(kV3), kFound});
  const std::string output = directory_ + "-output.txt";
  const pid_t run = fork();
  if (run == 0) {
    if (chdir(directory_.c_str()) != 0) _exit(hostfiles::kChildSetupFailed);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // The folder's flush after the output's is the run's last.
    execl("/usr/bin/strace", "strace", "-qq", "-o", "/dev/null", "-e",
          "inject=fsync:delay_exit=1000000:when=2", BAUDLIFT_PROGRAM, "/R", nullptr);
    _exit(hostfiles::kChildSetupFailed);
  }
  for (int tries = 0; tries < 500; ++tries) {
    struct stat status;
    if (stat(Path("COMM_ORG.DRV").c_str(), &status) == 0 && status.st_size == kV3.size) break;
    usleep(10'000);
  }
  usleep(300'000);
  hostfiles::RemoveTree(directory_);
  int status = 0;
  waitpid(run, &status, 0);
  mkdir(directory_.c_str(), 0700);
  const std::string said = hostfiles::ReadFile(output);
  unlink(output.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0) << said;
  EXPECT_EQ(said.find("RePatch Up Ok !!"), std::string::npos) << said;
  EXPECT_NE(said.find("Runtime error 002"), std::string::npos) << said;
}

// A named pipe, a socket or a device under the driver's name or an
// output's is refused from its status: the program never opens it.
TEST_F(EndToEnd, AFileThatIsNoPlainFileIsNeverOpened) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const auto make = [this](const char* kind, const std::string& name) {
    const std::string path = Path(name);
    if (std::string(kind) == "pipe") return mkfifo(path.c_str(), 0666) == 0;
    if (std::string(kind) == "device")
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    memcpy(address.sun_path, path.c_str(), path.size());
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bound;
  };
  for (const char* kind : {"pipe", "socket", "device"}) {
    for (const char* name : {"COMM.DRV", "BAUDLIFT.DRV"}) {
      SCOPED_TRACE(std::string(kind) + " as " + name);
      Clear();
      if (std::string(name) != "COMM.DRV") Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
      if (!make(kind, name)) {
        std::printf("skipped: a %s cannot be made here: %s\n", kind, strerror(errno));
        continue;
      }
      const std::string trace = directory_ + "-trace.txt";
      Launch launch{{"/N"}, ""};
      const Outcome refused = StartWrapped(
          launch, {"/usr/bin/strace", "-qq", "-o", trace, "-e", "trace=open,openat,openat2"});
      const std::string calls = hostfiles::ReadFile(trace);
      unlink(trace.c_str());
      EXPECT_EQ(refused.exitCode, 1) << refused.output;
      EXPECT_EQ(calls.find(std::string("\"") + name + "\""), std::string::npos) << calls;
      unlink(Path(name).c_str());
    }
  }
}

// A terminal without signals for its keys (stty -isig) hands Ctrl-C to the
// menu as a byte: a break, exit 255, and nothing run.
TEST_F(EndToEnd, ACtrlCAtTheMenuOfARawTerminalIsABreak) {
  Put({"COMM.DRV", fixture::Unpatched(kV3), kFound});
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    struct termios settings;
    tcgetattr(0, &settings);
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    tcsetattr(0, TCSANOW, &settings);
    execl(BAUDLIFT_PROGRAM, BAUDLIFT_PROGRAM, directory_.c_str(), static_cast<char*>(nullptr));
    hostfiles::EndChildSetup("cannot run " BAUDLIFT_PROGRAM);
  }
  ASSERT_TRUE(WaitUntilInKeyWait(child));
  ASSERT_EQ(write(terminal, "\x03", 1), 1);
  // A program that takes the byte for no key waits on: it is ended.
  int status = 0;
  for (int tries = 0; tries < 500 && waitpid(child, &status, WNOHANG) == 0; ++tries) {
    usleep(10'000);
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::string seen;
  ReadWhatIsLeft(terminal, &seen);
  close(terminal);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 255) << seen;
  const auto left = Files();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "COMM.DRV");
}

}  // namespace

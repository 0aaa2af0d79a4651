// BAUDLIFT.EXE in DOSBox: every whole-run scenario the IBM PC emulator can
// express, in one emulator start, each in a folder of its own on drive C,
// and a full disk on drive D. Each transcript, exit code and file left must
// equal what the program's core gives on the host for the same inputs, told
// the machine byte DOSBox reports (00h, the 8 MHz series).
//
// Not expressible here, and covered by the host tests instead: file stamps
// (DOSBox ignores INT 21h 5701h on a mounted host folder, so the stamps of
// the files left are not compared), case variants of file names (DOSBox
// shows every host name in upper case), and a short write (DOSBox's fake
// free space lets every write through).
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixture_builder.h"
#include "platform_double.h"
#include "scenarios.h"

namespace {

using scenario::FileSpec;
using scenario::Scenario;

constexpr uint8_t kDosBoxMachineByte = 0x00;
constexpr uid_t kNobody = 65534;

struct DosCase {
  char drive;  // 'C' or 'D' (the full disk)
  std::string folder;
  Scenario scenario;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

time_t StampToTime(uint32_t stamp) {
  struct tm when = {};
  when.tm_year = static_cast<int>(stamp >> 25) + 80;
  when.tm_mon = static_cast<int>((stamp >> 21) & 15) - 1;
  when.tm_mday = static_cast<int>((stamp >> 16) & 31);
  when.tm_hour = static_cast<int>((stamp >> 11) & 31);
  when.tm_min = static_cast<int>((stamp >> 5) & 63);
  when.tm_sec = static_cast<int>(stamp & 31) * 2;
  return timegm(&when);
}

// A descending ladder that records the exit code of the last program in
// C:\T\RC.TXT (the only way a DOS batch file can tell the exact code).
std::string ExitCodeLadder() {
  std::string text;
  for (int n = 255; n >= 0; --n) text += "IF ERRORLEVEL " + std::to_string(n) + " GOTO E" + std::to_string(n) + "\r\n";
  for (int n = 255; n >= 0; --n) {
    text += ":E" + std::to_string(n) + "\r\nECHO " + std::to_string(n) + ">C:\\T\\RC.TXT\r\nGOTO END\r\n";
  }
  return text + ":END\r\n";
}

// Open to the ordinary user DOSBox runs as.
void MakeFolder(const std::string& path) {
  mkdir(path.c_str(), 0777);
  chmod(path.c_str(), 0777);
}

std::vector<FileSpec> FilesIn(const std::string& directory) {
  std::vector<FileSpec> files;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string content = ReadFile(directory + "/" + name);
    files.push_back({name, fixture::Image(content.begin(), content.end()), 0});
  }
  closedir(dir);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

class DosBox : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/baudlift-dosbox-XXXXXX";
    root_ = mkdtemp(pattern);
    chmod(root_.c_str(), 0755);
    for (const char* sub : {"/c", "/c/T", "/c/K", "/d", "/home"}) MakeFolder(root_ + sub);
    const std::string exe = ReadFile(BAUDLIFT_EXE);
    WriteFile(root_ + "/c/BAUDLIFT.EXE", exe);
    WriteFile(root_ + "/c/CODE.BAT", ExitCodeLadder());

    int n = 0;
    for (const auto& s : scenario::All()) cases_.push_back({'C', "S" + std::to_string(n++), s});
    const fixture::Image driver = fixture::Unpatched(fixture::kKnownLayouts[3]);
    Scenario full{"FullDisk", {{"COMM.DRV", driver, fixture::DosStamp(1993, 3, 13, 16, 30, 0)}},
                  {{"/P", "", "", 1}}, {{"COMM.DRV", driver, 0}}};
    cases_.push_back({'D', "FULL", full});
    // Read-only files, refused because DOSBox runs as an ordinary user.
    const uint32_t stamp = fixture::DosStamp(1993, 3, 13, 16, 30, 0);
    cases_.push_back({'C', "RODRV", {"ReadOnlyDriver", {{"COMM.DRV", driver, stamp, true}},
                                     {{"/P", "", "", 1}}, {{"COMM.DRV", driver, 0}}}});
    cases_.push_back({'C', "ROOUT", {"ReadOnlyOutput",
                                     {{"COMM.DRV", driver, stamp}, {"BAUDLIFT.DRV", {1, 2}, stamp, true}},
                                     {{"/N", "", "", 1}},
                                     {{"BAUDLIFT.DRV", {1, 2}, 0}, {"COMM.DRV", driver, 0}}}});

    std::string batch;
    for (const auto& c : cases_) {
      const std::string drive = c.drive == 'C' ? "/c/" : "/d/";
      const std::string folder = root_ + drive + c.folder;
      MakeFolder(folder);
      for (const auto& file : c.scenario.before) {
        const std::string path = folder + "/" + file.name;
        WriteFile(path, std::string(file.bytes.begin(), file.bytes.end()));
        struct timespec times[2] = {{0, UTIME_OMIT}, {StampToTime(file.stamp), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        chmod(path.c_str(), file.readOnly ? 0444 : 0666);
      }
      batch += std::string(1, c.drive) + ":\r\nCD \\" + c.folder + "\r\n";
      for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
        const std::string id = c.folder + "R" + std::to_string(r);
        WriteFile(root_ + "/c/K/" + id + ".TXT", c.scenario.runs[r].keys);
        // DOSBox renames only on the current drive.
        batch += std::string(1, c.drive) + ":\r\nC:\\BAUDLIFT.EXE " +
                 c.scenario.runs[r].commandTail + " < C:\\K\\" + id + ".TXT > C:\\T\\" + id +
                 ".TXT\r\nCALL C:\\CODE.BAT\r\nC:\r\nREN C:\\T\\RC.TXT " + id + ".RC\r\n";
      }
    }
    WriteFile(root_ + "/c/RUN.BAT", batch + "C:\r\nCD \\\r\n");
    for (const char* file : {"/c/BAUDLIFT.EXE", "/c/CODE.BAT", "/c/RUN.BAT"}) {
      chmod((root_ + file).c_str(), 0666);
    }

    const pid_t child = fork();
    if (child == 0) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("TZ", "UTC", 1);
      setenv("HOME", (root_ + "/home").c_str(), 1);
      // As root, DOSBox would open read-only files for writing anyway.
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                             setuid(kNobody) != 0)) {
        _exit(126);
      }
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string mountC = "mount c " + root_ + "/c";
      const std::string mountD = "mount d " + root_ + "/d -freesize 0";
      execlp("timeout", "timeout", "300", "dosbox", "-noconsole", "-c", mountC.c_str(), "-c",
             mountD.c_str(), "-c", "c:", "-c", "call RUN.BAT", "-c", "exit",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    emulatorStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static void TearDownTestSuite() {
    if (testing::UnitTest::GetInstance()->Passed()) {
      nftw(root_.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); },
           16, FTW_DEPTH | FTW_PHYS);
    }
  }

  static std::string root_;
  static std::vector<DosCase> cases_;
  static int emulatorStatus_;
};

std::string DosBox::root_;
std::vector<DosCase> DosBox::cases_;
int DosBox::emulatorStatus_ = -1;

TEST_F(DosBox, TheEmulatorRanEveryCase) {
  ASSERT_EQ(emulatorStatus_, 0) << "dosbox failed or timed out (124); is it installed?";
  const std::string exe = ReadFile(BAUDLIFT_EXE);
  EXPECT_EQ(exe.substr(0, 2), "MZ");
  EXPECT_LE(exe.size(), 16384u);
}

TEST_F(DosBox, TranscriptsExitCodesAndFilesEqualTheHostCore) {
  ASSERT_EQ(emulatorStatus_, 0);
  for (const auto& c : cases_) {
    SCOPED_TRACE(c.scenario.name);
    testdouble::ResetWorld();
    for (const auto& file : c.scenario.before) {
      testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
    }
    for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
      const auto& run = c.scenario.runs[r];
      SCOPED_TRACE(run.commandTail);
      const std::string id = c.folder + "R" + std::to_string(r);
      const std::string dosOutput = ReadFile(root_ + "/c/T/" + id + ".TXT");
      const std::string lead = "Disk Free Space is ";
      const size_t at = dosOutput.find(lead);
      auto& world = testdouble::TheWorld();
      world.machineByte = kDosBoxMachineByte;
      world.keys = run.keys;
      world.freeSpace = at == std::string::npos ? 0 : std::stoull(dosOutput.substr(at + lead.size()));
      const auto host = testdouble::RunProgram(run.commandTail);
      EXPECT_EQ(dosOutput, host.console);
      EXPECT_EQ(ReadFile(root_ + "/c/T/" + id + ".RC"), std::to_string(host.exitCode) + "\r\n");
    }
    std::vector<FileSpec> expected;
    for (const auto& file : testdouble::TheWorld().files) expected.push_back({file.name, file.bytes, 0});
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    const auto left = FilesIn(root_ + (c.drive == 'C' ? "/c/" : "/d/") + c.folder);
    ASSERT_EQ(left.size(), expected.size());
    for (size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].name, expected[i].name);
      EXPECT_TRUE(left[i].bytes == expected[i].bytes) << left[i].name;
    }
  }
}

}  // namespace

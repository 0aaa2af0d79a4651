// BAUDLIFT.EXE in DOSBox: every whole-run scenario the IBM PC emulator can
// express, in one emulator start, each in a folder of its own on drive C,
// and a full disk on drive D. Each transcript, exit code and file left must
// equal what the program's core gives on the host for the same inputs, told
// the machine byte DOSBox reports (00h, the 8 MHz series).
//
// Not expressible here, and covered by the host tests and the PC-98 suite
// instead: the stamps of the files written (DOSBox ignores INT 21h 5701h on
// a mounted host folder; the stamps read with 5700h are real, so the stamp
// stored inside a patched driver is compared), case variants of file names
// (DOSBox shows every host name in upper case), a short write (DOSBox's
// fake free space lets every write through), and a CPU below the 80386
// (DOSBox emulates none).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dos_suite.h"
#include "fixture_builder.h"

namespace {

using dossuite::DosCase;

constexpr uint8_t kDosBoxMachineByte = 0x00;
constexpr uint32_t kStamp = fixture::DosStamp(1993, 3, 13, 16, 30, 0);

std::vector<DosCase> Cases() {
  std::vector<DosCase> cases;
  int n = 0;
  for (const auto& s : scenario::All()) cases.push_back({'C', "S" + std::to_string(n++), s});
  const fixture::Image driver = fixture::Unpatched(fixture::kKnownLayouts[3]);
  cases.push_back({'D', "FULL", {"FullDisk", {{"COMM.DRV", driver, kStamp}}, {{"/P", "", "", 1}}, {}}});
  // Read-only files, refused because DOSBox runs as an ordinary user.
  cases.push_back({'C', "RODRV", {"ReadOnlyDriver", {{"COMM.DRV", driver, kStamp, true}},
                                  {{"/P", "", "", 1}}, {}}});
  cases.push_back({'C', "ROOUT", {"ReadOnlyOutput",
                                  {{"COMM.DRV", driver, kStamp}, {"BAUDLIFT.DRV", {1, 2}, kStamp, true}},
                                  {{"/N", "", "", 1}}, {}}});
  return cases;
}

class DosBox : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/baudlift-dosbox-XXXXXX";
    root_ = mkdtemp(pattern);
    chmod(root_.c_str(), 0755);
    for (const char* sub : {"/c", "/c/T", "/c/K", "/d", "/home"}) hostfiles::MakeFolder(root_ + sub);
    hostfiles::WriteFile(root_ + "/c/BAUDLIFT.EXE", hostfiles::ReadFile(BAUDLIFT_EXE));
    hostfiles::WriteFile(root_ + "/c/CODE.BAT", dossuite::ExitCodeLadder());

    std::string batch;
    for (const auto& c : cases_) {
      const std::string folder = root_ + (c.drive == 'C' ? "/c/" : "/d/") + c.folder;
      hostfiles::MakeFolder(folder);
      for (const auto& file : c.scenario.before) {
        const std::string path = folder + "/" + file.name;
        hostfiles::WriteFile(path, std::string(file.bytes.begin(), file.bytes.end()));
        hostfiles::SetStamp(path, file.stamp);
        chmod(path.c_str(), file.readOnly ? 0444 : 0666);
      }
      for (const auto& [name, keys] : dossuite::KeyFiles(c)) {
        hostfiles::WriteFile(root_ + "/c/K/" + name, keys);
      }
      batch += dossuite::RunLines(c);
    }
    hostfiles::WriteFile(root_ + "/c/RUN.BAT", batch + "C:\r\nCD \\\r\n");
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
      if (!hostfiles::DropToOrdinaryUser()) _exit(126);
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
    if (testing::UnitTest::GetInstance()->Passed()) hostfiles::RemoveTree(root_);
  }

  static std::string root_;
  static const std::vector<DosCase> cases_;
  static int emulatorStatus_;
};

std::string DosBox::root_;
const std::vector<DosCase> DosBox::cases_ = Cases();
int DosBox::emulatorStatus_ = -1;

TEST_F(DosBox, TheEmulatorRanEveryCase) {
  ASSERT_EQ(emulatorStatus_, 0) << "dosbox failed, is missing (127) or timed out (124)";
  const std::string exe = hostfiles::ReadFile(BAUDLIFT_EXE);
  EXPECT_EQ(exe.substr(0, 2), "MZ");
  EXPECT_LE(exe.size(), 16384u);
}

TEST_F(DosBox, TranscriptsExitCodesAndFilesEqualTheHostCore) {
  ASSERT_EQ(emulatorStatus_, 0);
  for (const auto& c : cases_) {
    const auto left = hostfiles::FilesIn(root_ + (c.drive == 'C' ? "/c/" : "/d/") + c.folder);
    dossuite::ExpectLikeHostCore(c, root_ + "/c/T", left, {kDosBoxMachineByte, false, true});
  }
}

}  // namespace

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

#include "support/dos_suite.h"
#include "support/fixture_builder.h"

namespace {

using dossuite::DosCase;
using fixture::kFound;

constexpr uint8_t kDosBoxMachineByte = 0x00;

std::vector<DosCase> Cases() {
  std::vector<DosCase> cases;
  dossuite::AddScenarioCases('C', &cases);
  const fixture::Image driver = fixture::Unpatched(fixture::kV3);
  cases.push_back(
      {'D', "FULL", {"FullDisk", {{"COMM.DRV", driver, kFound}}, {{"/P", "", "", 1}}, {}}});
  // Read-only files, refused because DOSBox runs as an ordinary user.
  dossuite::AddReadOnlyCases(&cases);
  // Ctrl-C's byte in redirected input is a key like any other.
  cases.push_back({'C', "CTRLC", {"ControlCFromAFile", {}, {{"", "\x03", "", 0}}, {}}});
  return cases;
}

// Cases under a DOS version DOSBox reports on request (VER SET), run after
// all others: below 3.10 the program refuses at once, at 3.10 it runs. A
// major version 0 is what DOS 1.x answers: it has no exit codes, the
// program ends there through INT 20h, seen as 0.
struct VersionCase {
  std::string version;
  bool refused;  // the scenario then holds the run's line, exit code and files
  DosCase c;
};

std::vector<VersionCase> VersionCases() {
  const fixture::Image driver = fixture::Unpatched(fixture::kV3);
  const std::vector<scenario::CaseFile> found = {{"COMM.DRV", driver, kFound}};
  const std::string refusal = "BAUDLIFT needs DOS 3.1 or later.\r\n";
  return {{"0 99", true, {'C', "DOS099", {"Dos099", found, {{"/N", "", refusal, 0}}, found}}},
          {"2 11", true, {'C', "DOS211", {"Dos211", found, {{"/N", "", refusal, 1}}, found}}},
          {"3 10", false, {'C', "DOS310", {"Dos310", found, {{"/N", "", "", 0}}, {}}}}};
}

class DosBox : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = dossuite::MakeSuiteFolder("dosbox");
    dossuite::LayOutDriveC(root_ + "/c");
    dossuite::PutProgram(root_ + "/c");
    for (const char* sub : {"/d", "/home"}) hostfiles::MakeFolder(root_ + sub);

    std::string batch;
    for (const auto& c : cases_) batch += PlaceCase(c);
    for (const auto& v : versionCases_) batch += "VER SET " + v.version + "\r\n" + PlaceCase(v.c);
    dossuite::WriteRunBatch(root_ + "/c", batch);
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

  // Puts the case's files and keys on the drives; its batch lines.
  static std::string PlaceCase(const DosCase& c) {
    dossuite::PutCaseFiles(root_ + (c.drive == 'C' ? "/c/" : "/d/") + c.folder, c);
    dossuite::PutKeyFiles(root_ + "/c", c);
    return dossuite::RunLines(c);
  }

  static void TearDownTestSuite() { dossuite::RemoveSuiteFolder(root_); }

  static std::string root_;
  static const std::vector<DosCase> cases_;
  static const std::vector<VersionCase> versionCases_;
  static int emulatorStatus_;
};

std::string DosBox::root_;
const std::vector<DosCase> DosBox::cases_ = Cases();
const std::vector<VersionCase> DosBox::versionCases_ = VersionCases();
int DosBox::emulatorStatus_ = -1;

TEST_F(DosBox, TheEmulatorRanEveryCase) {
  ASSERT_EQ(emulatorStatus_, 0) << "dosbox failed, is missing (127) or timed out (124)";
  const std::string exe = hostfiles::ReadFile(BAUDLIFT_EXE);
  EXPECT_EQ(exe.substr(0, 2), "MZ");
  EXPECT_LE(exe.size(), 16384u);
}

// DOS loads the image and gives it the minimum allocation above: at most
// 48 KiB in all, with the stack (SS = the PSP) inside, SP 4-byte aligned
// for the 32-bit stack accesses of the compiled code.
TEST(DosExe, TheHeaderAsksForAtMost48KiBWithTheStackInside) {
  const std::string exe = hostfiles::ReadFile(BAUDLIFT_EXE);
  ASSERT_GE(exe.size(), 32u);
  auto word = [&](size_t at) {
    return static_cast<uint8_t>(exe[at]) | static_cast<uint8_t>(exe[at + 1]) << 8;
  };
  const uint32_t lastPage = word(2) == 0 ? 512 : word(2);
  const uint32_t loadImage = (word(4) - 1) * 512 + lastPage - word(8) * 16;
  const uint32_t demand = loadImage + word(10) * 16;
  const uint32_t sp = word(16);
  EXPECT_EQ(loadImage, exe.size() - 32);
  EXPECT_LE(demand, 48u * 1024);
  EXPECT_EQ(sp % 4, 0u);
  EXPECT_GT(sp, 0x100 + loadImage);
  EXPECT_LE(sp, 0x100 + demand);
  std::printf("BAUDLIFT.EXE: %zu bytes, demand %u bytes, SP %04X\n", exe.size(), demand, sp);
}

TEST_F(DosBox, TranscriptsExitCodesAndFilesEqualTheHostCore) {
  ASSERT_EQ(emulatorStatus_, 0);
  for (const auto& c : cases_) {
    const auto left = hostfiles::FilesIn(root_ + (c.drive == 'C' ? "/c/" : "/d/") + c.folder);
    dossuite::ExpectLikeHostCore(c, root_ + "/c/T", left, {kDosBoxMachineByte, false, true});
  }
}

// The refused run leaves its line, exit code 1 and the files as they were;
// the run at 3.10 is the run of any later DOS.
TEST_F(DosBox, DosBelow310IsRefusedAndDos310Runs) {
  ASSERT_EQ(emulatorStatus_, 0);
  for (const auto& [version, refused, c] : versionCases_) {
    SCOPED_TRACE(version);
    const auto left = hostfiles::FilesIn(root_ + "/c/" + c.folder);
    if (refused) {
      const auto& run = c.scenario.runs[0];
      dossuite::ExpectRecorded(root_ + "/c/T", dossuite::RunId(c, 0), run.console, run.exitCode);
      ASSERT_EQ(left.size(), c.scenario.after.size());
      for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].name, c.scenario.after[i].name);
        EXPECT_TRUE(left[i].bytes == c.scenario.after[i].bytes);
      }
    } else {
      dossuite::ExpectLikeHostCore(c, root_ + "/c/T", left, {kDosBoxMachineByte, false, true});
    }
  }
}

}  // namespace

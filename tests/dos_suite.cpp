/*
 * Writes the batch text and key files that run the cases under a DOS emulator, then replays each
 * case in the host core and compares the two. RunId ties the sides together: key file, transcript
 * and exit-code file of a run share that name. The host replay takes its free space from the DOS
 * transcript, because the program prints that figure and it depends on the emulated disk.
 */
#include "dos_suite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dossuite {

std::string ExitCodeLadder() {
  std::string text;
  for (int n = 255; n >= 0; --n) {
    // IF ERRORLEVEL n holds for n and above, hence the descending order: code 1 fails the tests
    // from 255 to 2 and goes to E1.
    text += "IF ERRORLEVEL " + std::to_string(n) + " GOTO E" + std::to_string(n) + "\r\n";
  }
  for (int n = 255; n >= 0; --n) {
    // A space before '>' would end up in RC.TXT and spoil the comparison. GOTO END keeps the
    // blocks below from overwriting the file.
    text += ":E" + std::to_string(n) + "\r\nECHO " + std::to_string(n) + ">C:\\T\\RC.TXT\r\nGOTO END\r\n";
  }
  return text + ":END\r\n";
}

// Must fit the 8 characters of a DOS name, which limits the folder to 6 when the run number has
// one digit.
std::string RunId(const DosCase& c, size_t run) { return c.folder + "R" + std::to_string(run); }

std::string RunLines(const DosCase& c) {
  const std::string drive(1, c.drive);
  std::string lines = drive + ":\r\nCD \\" + c.folder + "\r\n";
  // A run ends on drive C, so the next one switches back first; DOS remembers the directory of
  // each drive, so one CD is enough. CODE.BAT follows the program directly, before another command
  // can change the exit code.
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    const std::string id = RunId(c, r);
    // The rename goes on drive C: DOSBox renames only on the current drive.
    lines += drive + ":\r\nC:\\BAUDLIFT.EXE " + c.scenario.runs[r].commandTail + " < C:\\K\\" + id +
             ".TXT > C:\\T\\" + id + ".TXT\r\nCALL C:\\CODE.BAT\r\nC:\r\nREN C:\\T\\RC.TXT " + id +
             ".RC\r\n";
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> KeyFiles(const DosCase& c) {
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    files.push_back({RunId(c, r) + ".TXT", c.scenario.runs[r].keys});
  }
  return files;
}

void ExpectLikeHostCore(const DosCase& c, const std::string& transcripts,
                        const std::vector<hostfiles::LeftFile>& left, const Compare& compare) {
  SCOPED_TRACE(c.scenario.name);
  testdouble::ResetWorld();
  for (const auto& file : c.scenario.before) {
    testdouble::PutFile(file.name, file.bytes, file.stamp, file.readOnly);
  }
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    const auto& run = c.scenario.runs[r];
    SCOPED_TRACE(run.commandTail);
    const std::string id = RunId(c, r);
    const std::string dosOutput = hostfiles::ReadFile(transcripts + "/" + id + ".TXT");
    const std::string lead = "Disk Free Space is ";
    const size_t at = dosOutput.find(lead);
    auto& world = testdouble::TheWorld();
    world.machineByte = compare.machineByte;
    world.keys = run.keys;
    // stoull stops at the first character after the digits. Without the line, the figure is 0.
    world.freeSpace = at == std::string::npos ? 0 : std::stoull(dosOutput.substr(at + lead.size()));
    world.faults = c.faults;
    // Counts start at zero for each run, as in a fresh DOS process, while the files stay from the
    // run before.
    for (int& count : world.callCount) count = 0;
    const auto host = testdouble::RunProgram(run.commandTail);
    EXPECT_EQ(dosOutput, host.console);
    EXPECT_EQ(hostfiles::ReadFile(transcripts + "/" + id + ".RC"), std::to_string(host.exitCode) + "\r\n");
  }
  std::vector<testdouble::File> expected = testdouble::TheWorld().files;
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // Only the host's files are sorted here, so `left` must arrive ordered by name.
  ASSERT_EQ(left.size(), expected.size());
  for (size_t i = 0; i < left.size(); ++i) {
    SCOPED_TRACE(left[i].name);
    EXPECT_EQ(left[i].name, expected[i].name);
    EXPECT_TRUE(left[i].bytes == expected[i].bytes);
    if (compare.stamps) {
      EXPECT_EQ(left[i].stamp, expected[i].stamp);
    }
    if (compare.readOnly) {
      EXPECT_EQ(left[i].readOnly, expected[i].readOnly);
    }
  }
}

}  // namespace dossuite

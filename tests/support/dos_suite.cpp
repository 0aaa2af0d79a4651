/*
 * Prepares drives for running the program under DOS from batch files, and checks the recorded
 * results against the same runs made in memory on the host. A suite lays out drive C, puts the
 * program, case files and key files in place and writes a batch of recorded runs. Each run leaves
 * its console text and its exit code in two files named after its run id, which ties the batch,
 * the key files and the checks together. Last, the files left on the volume are compared with
 * those in the host's test world.
 */
#include "support/dos_suite.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/child_process.h"
#include "support/fixture_builder.h"

namespace dossuite {

namespace {

// What a file that mtools cannot read holds for the tests.
constexpr char kUnreadable[] = "(unreadable)";

// CODE.BAT's lines.
std::string ExitCodeLadder() {
  // IF ERRORLEVEL n holds for any code of n or more, so the tests must go down from 255 for the
  // first match to be the exact code. ECHO has no space before the ">", which would end up in
  // RC.TXT, and ExpectRecorded compares that text exactly.
  std::string text;
  for (int n = 255; n >= 0; --n) {
    text += "IF ERRORLEVEL " + std::to_string(n) + " GOTO E" + std::to_string(n) + "\r\n";
  }
  for (int n = 255; n >= 0; --n) {
    text += ":E" + std::to_string(n) + "\r\nECHO " + std::to_string(n) +
            ">C:\\T\\RC.TXT\r\nGOTO END\r\n";
  }
  return text + ":END\r\n";
}

}  // namespace

std::string MakeSuiteFolder(const std::string& suite) {
  // The time zone is set for this process and the tools it starts, so that file stamps do not
  // depend on the machine's own zone.
  setenv("TZ", "UTC", 1);
  std::string pattern = "/tmp/baudlift-" + suite + "-XXXXXX";
  const std::string folder = mkdtemp(pattern.data());
  // mkdtemp makes the folder for its owner only; this lets others read and enter it.
  chmod(folder.c_str(), 0755);
  return folder;
}

void RemoveSuiteFolder(const std::string& folder) {
  // The folder stays for a look after a failure, or when BAUDLIFT_KEEP is set.
  if (testing::UnitTest::GetInstance()->Passed() && getenv("BAUDLIFT_KEEP") == nullptr) {
    hostfiles::RemoveTree(folder);
  }
}

std::vector<hostfiles::LeftFile> FilesOnVolume(const std::string& volume, const std::string& folder,
                                               const std::string& scratch) {
  const std::string host = scratch + "/files";
  const std::string from = "::/" + (folder.empty() ? "" : folder + "/");
  // The copy folder is emptied first, so files of an earlier call cannot be counted as left on
  // this volume.
  hostfiles::RemoveTree(host);
  hostfiles::MakeFolder(host);
  // One file at a time: a file whose clusters cannot be followed is kept
  // with the bytes mtools could read, none.
  std::string listing;
  childprocess::Run({"mdir", "-b", "-a", "-i", volume, from}, &listing);
  std::istringstream names(listing);
  for (std::string line; std::getline(names, line);) {
    const std::string name = line.substr(line.rfind('/') + 1);
    // A line that ends in "/" is a folder and gives an empty name. Lines without the "::/" lead
    // are not paths and are passed over.
    if (line.rfind("::/", 0) != 0 || name.empty() || name == "." || name == "..") continue;
    if (childprocess::Run({"mcopy", "-m", "-n", "-i", volume, from + name, host + "/" + name}) !=
        0) {
      hostfiles::WriteFile(host + "/" + name, kUnreadable);
    }
  }
  std::vector<hostfiles::LeftFile> files = hostfiles::FilesIn(host);
  std::string attributes;
  childprocess::Run({"mattrib", "-i", volume, from + "*"}, &attributes);
  std::istringstream lines(attributes);
  for (std::string line; std::getline(lines, line);) {
    for (auto& file : files) {
      const std::string tail = "/" + file.name;
      // The slash in the tail keeps A.TXT from matching a line for BA.TXT.
      if (line.size() >= tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
        // Only the part before "::" is searched, as an R in the path is no attribute.
        file.readOnly = line.substr(0, line.find("::")).find('R') != std::string::npos;
      }
    }
  }
  return files;
}

void LayOutDriveC(const std::string& driveC) {
  for (const auto& folder : {driveC, driveC + "/K", driveC + "/T"}) hostfiles::MakeFolder(folder);
  hostfiles::WriteFile(driveC + "/CODE.BAT", ExitCodeLadder());
}

void PutProgram(const std::string& folder) {
  hostfiles::WriteFile(folder + "/BAUDLIFT.EXE", hostfiles::ReadFile(BAUDLIFT_EXE));
}

void WriteRunBatch(const std::string& driveC, const std::string& lines) {
  hostfiles::WriteFile(driveC + "/RUN.BAT", lines + "C:\r\nCD \\\r\n");
}

void PutCaseFiles(const std::string& folder, const DosCase& c) {
  hostfiles::MakeFolder(folder);
  for (const auto& file : c.scenario.before) {
    const std::string path = folder + "/" + file.name;
    hostfiles::WriteFile(path, std::string(file.bytes.begin(), file.bytes.end()));
    // The stamp is set after the write, which would change it, and write permission is taken away
    // last.
    hostfiles::SetStamp(path, file.stamp);
    chmod(path.c_str(), file.readOnly ? 0444 : 0666);
  }
}

void PutKeyFiles(const std::string& driveC, const DosCase& c) {
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    hostfiles::WriteFile(driveC + "/K/" + RunId(c, r) + ".TXT", c.scenario.runs[r].keys);
  }
}

// CODE.BAT comes straight after the command, before anything else can change the error level, and
// CALL brings control back. The batch relies on LayOutDriveC having made CODE.BAT and the T
// folder.
std::string RecordedRun(const std::string& command, const std::string& id) {
  // The rename goes on drive C: DOSBox renames only on the current drive.
  return command + " > C:\\T\\" + id + ".TXT\r\nCALL C:\\CODE.BAT\r\nC:\r\nREN C:\\T\\RC.TXT " +
         id + ".RC\r\n";
}

// Folder S12 and run 1 give S12R1. Folder names must be short enough for this to stay within the 8
// characters of a DOS name.
std::string RunId(const DosCase& c, size_t run) { return c.folder + "R" + std::to_string(run); }

std::string RunLines(const DosCase& c, const std::string& program) {
  const std::string drive(1, c.drive);
  std::string lines = drive + ":\r\nCD \\" + c.folder + "\r\n";
  for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
    const std::string id = RunId(c, r);
    // Each recorded run ends on drive C, so the drive is chosen again each time. DOS keeps a
    // current folder for each drive, so one CD before the loop is enough.
    lines += drive + ":\r\n" +
             RecordedRun(
                 program + " " + c.scenario.runs[r].commandTail + " < C:\\K\\" + id + ".TXT", id);
  }
  return lines;
}

void ExpectRecorded(const std::string& transcripts, const std::string& id,
                    const std::string& console, int exitCode) {
  EXPECT_EQ(hostfiles::ReadFile(transcripts + "/" + id + ".TXT"), console);
  EXPECT_EQ(hostfiles::ReadFile(transcripts + "/" + id + ".RC"), std::to_string(exitCode) + "\r\n");
}

void ExpectLikeHostCore(const DosCase& c, const std::string& transcripts,
                        const std::vector<hostfiles::LeftFile>& left, const Compare& compare) {
  SCOPED_TRACE(c.scenario.name);
  // The world is reset once for the case and not for each run, so a later run sees the files an
  // earlier one left, as it does under DOS.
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
    // Free space depends on the real volume, so the figure DOS printed is given to the host run.
    // stoull stops at the first character that is not a digit; without the line the value is 0.
    world.freeSpace = at == std::string::npos ? 0 : std::stoull(dosOutput.substr(at + lead.size()));
    world.faults = c.faults;
    // Call counts start again for each run, because under DOS each run is a new process.
    for (int& count : world.callCount) count = 0;
    const auto host = testdouble::RunProgram(run.commandTail);
    ExpectRecorded(transcripts, id, host.console, host.exitCode);
  }
  std::vector<testdouble::File> expected = testdouble::TheWorld().files;
  // The files are compared pair by pair, so `left` must come in name order too.
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // ASSERT leaves the function on a mismatch, which keeps the loop from indexing past the shorter
  // list.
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

// Folders are numbered S0, S1 and so on from 0 at each call, so calling this twice for one drive
// would give two cases the same folder.
void AddScenarioCases(char drive, std::vector<DosCase>* cases) {
  int n = 0;
  for (const auto& s : scenario::All()) cases->push_back({drive, "S" + std::to_string(n++), s});
}

// One case has a read-only driver file; the other has a writable driver beside a read-only
// BAUDLIFT.DRV that is there before the run.
void AddReadOnlyCases(std::vector<DosCase>* cases) {
  const fixture::Image driver = fixture::Unpatched(fixture::kV3);
  cases->push_back(
      {'C',
       "RODRV",
       {"ReadOnlyDriver", {{"COMM.DRV", driver, fixture::kFound, true}}, {{"/P", "", "", 1}}, {}}});
  cases->push_back(
      {'C',
       "ROOUT",
       {"ReadOnlyOutput",
        {{"COMM.DRV", driver, fixture::kFound}, {"BAUDLIFT.DRV", {1, 2}, fixture::kFound, true}},
        {{"/N", "", "", 1}},
        {}}});
}

}  // namespace dossuite

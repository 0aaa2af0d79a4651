// BAUDLIFT.EXE on a real DOS kernel: FreeDOS booted in QEMU. Unlike the
// emulators' own DOS kernels, this one checks for a break at the entry of
// every INT 21h call (BREAK=ON), raises a critical error when the disk
// fails, and keeps write-behind buffers that a power cut loses.
//
// - The scenario table runs on a FAT16 hard disk, C:, read back with
//   mtools: every transcript, exit code, file, stamp and attribute must
//   equal what the program's core gives on the host (machine byte 24h, set
//   before the runs, since QEMU is an IBM PC).
// - Each main option runs once under the launcher INJECT.COM on a fresh
//   1.44 MB floppy, B:, against the core too (and /B once more with the
//   backup a patch leaves already there, for its output to replace); its
//   counts of INT 21h calls and
//   INT 13h requests size the sweeps:
//   a Ctrl-C before every INT 21h call, a failed disk request (with the
//   kernel's retries) at every read and write, a power cut before every
//   write. After each run only what must hold is checked: COMM.DRV is
//   there with its old or its new bytes, or the last line says where it is;
//   no file is left incomplete unless the last line names it; a delivered
//   break ends with 255; fsck.fat finds the floppy clean, except lost
//   clusters or differing FAT copies after a failed write or a power cut
//   (the kernel writes the two copies one after the other), and lost
//   clusters after a failed read (the output's allocation reaches the disk
//   before its directory entry, whose sector may be the one that fails).
//   After a power cut no file may hold bytes of its own (an empty output is
//   allowed), and the moment between the two renames of a pair, the driver
//   whole under its second name, is counted apart.
//
// `--bench` runs the five measured runs alone and prints their figures.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <sstream>

#include "freedos_machine.h"
#include "support/dos_suite.h"
#include "support/fixture_builder.h"
#include "support/judge.h"

namespace {

using dossuite::DosCase;
using fixture::kFound;
using hostfiles::LeftFile;

constexpr uint8_t kMachineByte = 0x24;
constexpr int kSkipped = 77;
constexpr int kBreakExit = 255;
constexpr uint32_t kSectorBytes = 512;
// Break runs share one floppy a boot, each in a folder of its own: room for
// this many, each with a driver and an output.
constexpr int kBreakRunsPerBoot = 30;

// The launcher's result line.
struct Record {
  std::map<std::string, std::string> fields;
  bool Present() const { return !fields.empty(); }
  int Number(const std::string& name) const {
    const auto at = fields.find(name);
    return at == fields.end() ? -1 : std::atoi(at->second.c_str());
  }
  std::string Kinds() const {
    const auto at = fields.find("kinds");
    return at == fields.end() ? "" : at->second;
  }
};

Record ParseRecord(const std::string& line) {
  Record record;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos)
      record.fields[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return record;
}

// ---------------------------------------------------------------------------
// The scenario table on C:.

std::vector<DosCase> ScenarioCases() {
  std::vector<DosCase> cases;
  dossuite::AddScenarioCases('C', &cases);
  dossuite::AddReadOnlyCases(&cases);
  return cases;
}

class FreeDosScenarios : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = freedos::MakeScratch("freedos-scenarios");
    failure_ = Prepare();
    if (!failure_.empty()) return;
    status_ = freedos::Run(freedos::Emulator(root_ + "/a.img", "", root_ + "/c.img"),
                           root_ + "/qemu.log");
  }

  // Drive C: the keys in K, the transcripts in T, as the DOSBox suite lays
  // them out, and a folder for each case with its files, stamps and
  // attributes. Each run goes through the launcher, which records the exit
  // code: a batch file's ladder of IF ERRORLEVEL lines takes FreeCOM
  // seconds a run.
  static std::string Prepare() {
    const std::string hostC = root_ + "/c";
    for (const auto& folder : {hostC, hostC + "/K", hostC + "/T"}) hostfiles::MakeFolder(folder);
    std::string batch;
    for (const auto& c : cases_) {
      dossuite::PutKeyFiles(hostC, c);
      batch += "C:\r\nCD \\" + c.folder + "\r\n";
      for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
        const std::string id = dossuite::RunId(c, r);
        batch += "A:\\INJECT.COM - 0 C:\\T\\" + id + ".RES A:\\BAUDLIFT.EXE " +
                 c.scenario.runs[r].commandTail + " < C:\\K\\" + id + ".TXT > C:\\T\\" + id +
                 ".TXT\r\n";
      }
    }
    std::string failure = freedos::MakeBootFloppy(root_ + "/a.img", root_);
    if (failure.empty()) failure = freedos::SetAutoexec(root_ + "/a.img", batch, root_);
    if (failure.empty())
      failure = freedos::MakeHardDisk(root_ + "/c.img", &volume_, root_ + "/disk.log");
    if (failure.empty()) {
      failure =
          freedos::Tool({"mcopy", "-s", "-m", "-i", volume_, hostC + "/K", hostC + "/T", "::/"},
                        root_ + "/copy.log");
    }
    for (const auto& c : cases_) {
      if (failure.empty())
        failure = freedos::Tool({"mmd", "-i", volume_, "::/" + c.folder}, root_ + "/mmd.log");
      for (const auto& file : c.scenario.before) {
        if (failure.empty()) {
          failure = freedos::PutFile(volume_, c.folder, file.name, file.bytes, file.stamp,
                                     file.readOnly, root_);
        }
      }
    }
    return failure;
  }

  static void TearDownTestSuite() { dossuite::RemoveSuiteFolder(root_); }

  static std::string root_;
  static std::string volume_;
  static std::string failure_;
  static int status_;
  static const std::vector<DosCase> cases_;
};

std::string FreeDosScenarios::root_;
std::string FreeDosScenarios::volume_;
std::string FreeDosScenarios::failure_;
int FreeDosScenarios::status_ = -1;
const std::vector<DosCase> FreeDosScenarios::cases_ = ScenarioCases();

TEST_F(FreeDosScenarios, TranscriptsExitCodesFilesAndStampsEqualTheHostCore) {
  ASSERT_EQ(failure_, "");
  ASSERT_EQ(status_, freedos::kStoppedByBatch) << hostfiles::ReadFile(root_ + "/qemu.log");
  const std::string transcripts = root_ + "/out/T";
  hostfiles::MakeFolder(root_ + "/out");
  hostfiles::MakeFolder(transcripts);
  ASSERT_EQ(freedos::Tool({"mcopy", "-n", "-i", volume_, "::/T/*", transcripts + "/"},
                          root_ + "/out.log"),
            "");
  // Each run's exit code where the suites' comparison reads it; DOS itself
  // must not have ended the program.
  for (const auto& c : cases_) {
    for (size_t r = 0; r < c.scenario.runs.size(); ++r) {
      const std::string id = dossuite::RunId(c, r);
      const Record record = ParseRecord(hostfiles::ReadFile(transcripts + "/" + id + ".RES"));
      EXPECT_EQ(record.Number("type"), 0) << id;
      hostfiles::WriteFile(transcripts + "/" + id + ".RC",
                           std::to_string(record.Number("exit")) + "\r\n");
    }
  }
  for (const auto& c : cases_) {
    const auto left = dossuite::FilesOnVolume(volume_, c.folder, root_);
    dossuite::ExpectLikeHostCore(c, transcripts, left, {kMachineByte, true, true});
  }
}

// ---------------------------------------------------------------------------
// The launcher's runs on B:.

// `option` names the case: the main option, in lower case when the backup a
// patch leaves (COMM_ORG.DRV, the driver before its patch) is there before
// the run, for the output to be written over.
struct OptionCase {
  char option;
  fixture::Image driver;
  uint32_t stamp;
};

constexpr char kBackupName[] = "COMM_ORG.DRV";

std::vector<OptionCase> OptionCases() {
  return {{'P', fixture::Unpatched(fixture::kV3), kFound},
          {'N', fixture::Unpatched(fixture::kV3), kFound},
          {'R', fixture::Patched(fixture::kV3), fixture::kVersionTime},
          {'B', fixture::Patched(fixture::kV3), fixture::kVersionTime},
          {'O', fixture::Patched(fixture::kV3, {.oldLayout = true}), fixture::kVersionTime},
          {'b', fixture::Patched(fixture::kV3), fixture::kVersionTime}};
}

bool WithBackup(char option) { return option >= 'a' && option <= 'z'; }
char MainOption(char option) { return WithBackup(option) ? option - 'a' + 'A' : option; }
std::string Tail(char option) { return std::string("/") + MainOption(option); }

// Puts the case's files in `folder` of `floppy`: the driver, and the backup
// where the case has one.
std::string PutCaseFiles(const std::string& floppy, const std::string& folder, const OptionCase& c,
                         const std::string& dir) {
  std::string failure = freedos::PutFile(floppy, folder, "COMM.DRV", c.driver, c.stamp, false, dir);
  if (failure.empty() && WithBackup(c.option)) {
    failure = freedos::PutFile(floppy, folder, kBackupName, fixture::Unpatched(fixture::kV3),
                               kFound, false, dir);
  }
  return failure;
}

// One launcher run as it ended.
struct Outcome {
  std::string failure;  // the test bench could not make or read the run
  int status = -1;      // QEMU's exit status
  Record record;
  std::string console;
  std::vector<LeftFile> left;
  freedos::VolumeCheck check{};
};

// A job folder's boot floppy, from the suite's template.
void CopyBoot(const std::string& dir, const std::string& bootTemplate) {
  hostfiles::MakeFolder(dir);
  hostfiles::WriteFile(dir + "/a.img", hostfiles::ReadFile(bootTemplate));
}

// The launcher's words for run `id`: its fault, its record, the program.
std::string Launch(char mode, int n, const std::string& id, char option) {
  return std::string(1, mode) + " " + std::to_string(n) + " A:\\R\\" + id +
         ".TXT A:\\BAUDLIFT.EXE " + Tail(option);
}

// The launcher as the shell: B: current, the transcript to A:\T, the
// machine stopped at the end.
std::string LauncherShell(char mode, int n, const std::string& id, char option) {
  return "A:\\INJECT.COM /D:B /O:A:\\T\\" + id + ".TXT /S " + Launch(mode, n, id, option);
}

// Batch lines for one launcher run in `folder` of B:.
std::string LauncherLines(const std::string& folder, char mode, int n, const std::string& id,
                          char option) {
  return "B:\r\nCD \\" + folder + "\r\nA:\\INJECT.COM " + Launch(mode, n, id, option) +
         " > A:\\T\\" + id + ".TXT\r\n";
}

// Reads back the record, transcript and files of run `id`.
void Collect(const std::string& dir, const std::string& id, const std::string& folder, Outcome* o) {
  o->record = ParseRecord(freedos::ReadFrom(dir + "/a.img", "R/" + id + ".TXT", dir));
  o->console = freedos::ReadFrom(dir + "/a.img", "T/" + id + ".TXT", dir);
  o->left = dossuite::FilesOnVolume(dir + "/b.img", folder, dir);
}

// One main option's run as the host core gives it.
struct Expected {
  char option;
  std::map<std::string, LeftFile> before;
  std::map<std::string, LeftFile> after;
  std::string console;
  int exitCode;
};

std::map<std::string, LeftFile> ByName(const std::vector<LeftFile>& files) {
  std::map<std::string, LeftFile> map;
  for (const auto& file : files) map[file.name] = file;
  return map;
}

judge::Files Neutral(const std::map<std::string, LeftFile>& files) {
  judge::Files neutral;
  for (const auto& [name, file] : files) neutral.push_back({name, file.bytes, file.stamp});
  return neutral;
}

enum class Sweep { kBreak, kDiskError, kPowerCut };
const char* const kSweepNames[] = {"break before INT 21h call", "failed INT 13h request",
                                   "power cut before write"};

struct Verdict {
  std::vector<std::string> violations;
  bool renameWindow = false;
  bool fatCopiesDiffer = false;
};

// What must hold after a run of sweep `sweep` at `n`.
Verdict Judge(Sweep sweep, int n, const Expected& e, const Outcome& o) {
  Verdict v;
  auto& found = v.violations;
  if (!o.failure.empty()) {
    found.push_back("test bench: " + o.failure);
    return v;
  }
  const bool cut = sweep == Sweep::kPowerCut && o.status == freedos::kPowerCut;
  if (!cut && o.status != freedos::kStoppedByBatch) {
    found.push_back("the machine ended with status " + std::to_string(o.status));
    return v;
  }
  if (!cut && !o.record.Present()) {
    found.push_back("no result recorded");
    return v;
  }
  const std::string kinds = o.record.Kinds();
  const bool failed =
      sweep == Sweep::kDiskError && n >= 1 && static_cast<size_t>(n) <= kinds.size();
  const bool failedWrite = failed && kinds[n - 1] == 'W';
  judge::Record r;
  r.mode = e.option;
  r.before = Neutral(e.before);
  r.done = Neutral(e.after);
  r.doneTranscript = e.console;
  r.doneExit = e.exitCode;
  r.after = Neutral(ByName(o.left));
  r.transcript = o.console;
  r.exitCode = o.record.Number("exit");
  r.faults.powerCut = cut;
  r.faults.breakCame = sweep == Sweep::kBreak && o.record.Number("taken") == 1;
  // The kernel chooses the number a failed disk request ends with.
  r.faults.failed = failed;
  // A delete whose directory write fails leaves its file's entry over a
  // freed chain: the old copy of a replaced file, under its side name.
  r.faults.removalFailed = failedWrite;
  found = judge::Violations(r);
  v.renameWindow = judge::BetweenTheRenames(r);
  if (!cut) {
    const int code = o.record.Number("exit");
    if (o.record.Number("type") != 0) {
      found.push_back("ended by DOS (termination type " + o.record.fields.at("type") + "), exit " +
                      std::to_string(code));
    }
    if (sweep != Sweep::kPowerCut && o.record.Number("injected") != 1)
      found.push_back("the fault was not put in");
  }
  // The floppy: the break sweep's is checked once for all its runs.
  v.fatCopiesDiffer = o.check.FatCopiesDiffer();
  if (sweep != Sweep::kBreak) {
    const bool allowed = o.check.complaints.empty() && o.check.status == 0;
    // A failed read can leave lost clusters too: the output's allocation is
    // written before its directory entry, and the entry's sector may be
    // the one that fails.
    const bool kernels = ((cut || failedWrite) && o.check.LostClustersOrFatCopiesOnly()) ||
                         (failedWrite && o.check.LostClustersOrHalfDeletedSideFilesOnly()) ||
                         (failed && o.check.LostClustersOnly());
    if (!allowed && !kernels) {
      std::string text = "fsck.fat " + std::to_string(o.check.status) + ":";
      for (const auto& line : o.check.complaints) text += " " + line;
      found.push_back(text);
    }
  }
  return v;
}

// How a boot starts the launcher: as the shell, which saves FreeCOM's start
// and meets B: unread, or from AUTOEXEC.BAT after FreeCOM has made B:
// current, as a user at the prompt does.
enum class Start { kShell, kBatch };

class FreeDosSweeps : public testing::Test {
 public:
  // The five measured runs, each on a fresh floppy: the sizes of the sweeps,
  // which start the launcher as the shell; the benchmark's figures, from the
  // prompt.
  static void Measure(Start start) {
    root_ = freedos::MakeScratch("freedos-sweeps");
    failure_ = freedos::MakeBootFloppy(root_ + "/boot.img", root_);
    for (const auto& c : options_) {
      const std::string floppy = root_ + "/floppy-" + c.option + ".img";
      if (failure_.empty()) failure_ = freedos::MakeDataFloppy(floppy, root_ + "/floppy.log");
      if (failure_.empty()) failure_ = PutCaseFiles(floppy, "", c, root_);
    }
    if (!failure_.empty()) return;
    // Each run's place in the map is made here, before the runs start: the
    // map must not be changed by several threads at once.
    std::vector<std::function<void()>> tasks;
    for (const auto& c : options_) {
      Outcome* outcome = &measured_[c.option];
      tasks.push_back([c, start, outcome] {
        RunOne(start, '-', 0, c.option, root_ + "/floppy-" + c.option + ".img", outcome);
      });
    }
    freedos::RunParallel(tasks);
  }

 protected:
  static void SetUpTestSuite() {
    Measure(Start::kShell);
    if (!failure_.empty()) return;
    std::vector<std::function<void()>> tasks;
    for (const auto& c : options_) {
      const Record& m = measured_[c.option].record;
      const char option = c.option;
      const std::string floppy = root_ + "/floppy-" + option + ".img";
      for (int n = 1; n <= m.Number("reads") + m.Number("writes"); ++n) {
        tasks.push_back([=] { RunSingle(Sweep::kDiskError, 'E', option, n, floppy); });
      }
      for (int n = 1; n <= m.Number("writes"); ++n) {
        tasks.push_back([=] { RunSingle(Sweep::kPowerCut, 'C', option, n, floppy); });
      }
      for (int first = 1; first <= m.Number("calls"); first += kBreakRunsPerBoot) {
        const int last = std::min(m.Number("calls"), first + kBreakRunsPerBoot - 1);
        tasks.push_back([=] { RunBreaks(c, first, last); });
      }
    }
    freedos::RunParallel(tasks);
  }

  static void TearDownTestSuite() { dossuite::RemoveSuiteFolder(root_); }

  // Boots for one launcher run of `option` on a copy of `floppy` and
  // collects it.
  static void RunOne(Start start, char mode, int n, char option, const std::string& floppy,
                     Outcome* o) {
    const std::string id = std::string(1, mode == '-' ? 'M' : mode) + option + std::to_string(n);
    const std::string dir = root_ + "/" + id;
    CopyBoot(dir, root_ + "/boot.img");
    o->failure =
        start == Start::kShell
            ? freedos::SetShell(dir + "/a.img", LauncherShell(mode, n, id, option), dir)
            : freedos::SetAutoexec(dir + "/a.img", LauncherLines("", mode, n, id, option), dir);
    if (!o->failure.empty()) return;
    hostfiles::WriteFile(dir + "/b.img", hostfiles::ReadFile(floppy));
    o->status = freedos::Run(freedos::Emulator(dir + "/a.img", dir + "/b.img"), dir + "/qemu.log");
    Collect(dir, id, "", o);
    o->check = freedos::CheckVolume(dir + "/b.img", dir + "/fsck.log");
    DropImages(dir);
  }

  // A sweep makes hundreds of floppies on /dev/shm: each pair goes once it
  // is read back, unless BAUDLIFT_KEEP asks to keep them.
  static void DropImages(const std::string& dir) {
    if (getenv("BAUDLIFT_KEEP") != nullptr) return;
    unlink((dir + "/a.img").c_str());
    unlink((dir + "/b.img").c_str());
  }

  static void RunSingle(Sweep sweep, char mode, char option, int n, const std::string& floppy) {
    Outcome o;
    RunOne(Start::kShell, mode, n, option, floppy, &o);
    Keep(sweep, option, n, o);
  }

  // Breaks before calls first..last, each run in a folder of its own on one
  // floppy, which fsck.fat checks once for all of them.
  static void RunBreaks(const OptionCase& c, int first, int last) {
    const std::string id = std::string("B") + c.option + std::to_string(first);
    const std::string dir = root_ + "/" + id;
    const std::string floppy = dir + "/b.img";
    Outcome boot;
    std::string lines;
    hostfiles::MakeFolder(dir);
    boot.failure = freedos::MakeDataFloppy(floppy, dir + "/floppy.log");
    for (int n = first; n <= last && boot.failure.empty(); ++n) {
      const std::string folder = "N" + std::to_string(n);
      boot.failure = freedos::Tool({"mmd", "-i", floppy, "::/" + folder}, dir + "/mmd.log");
      if (boot.failure.empty()) boot.failure = PutCaseFiles(floppy, folder, c, dir);
      lines += LauncherLines(folder, 'B', n, "N" + std::to_string(n), c.option);
    }
    CopyBoot(dir, root_ + "/boot.img");
    if (boot.failure.empty()) boot.failure = freedos::SetAutoexec(dir + "/a.img", lines, dir);
    if (boot.failure.empty()) {
      boot.status = freedos::Run(freedos::Emulator(dir + "/a.img", floppy), dir + "/qemu.log");
      boot.check = freedos::CheckVolume(floppy, dir + "/fsck.log");
    }
    for (int n = first; n <= last; ++n) {
      Outcome o = boot;
      const std::string folder = "N" + std::to_string(n);
      if (o.failure.empty()) Collect(dir, folder, folder, &o);
      Keep(Sweep::kBreak, c.option, n, o);
    }
    DropImages(dir);
    std::lock_guard<std::mutex> lock(mutex_);
    breakFloppies_.push_back({id, boot.check});
  }

  static void Keep(Sweep sweep, char option, int n, const Outcome& o) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcomes_[{sweep, option}][n] = o;
  }

  // The host core's run of the option, told the free space the measured run
  // printed.
  static Expected Core(const OptionCase& c) {
    Expected e{MainOption(c.option), {}, {}, "", 0};
    e.before["COMM.DRV"] = {"COMM.DRV", c.driver, c.stamp, false};
    testdouble::ResetWorld();
    testdouble::PutFile("COMM.DRV", c.driver, c.stamp);
    if (WithBackup(c.option)) {
      e.before[kBackupName] = {kBackupName, fixture::Unpatched(fixture::kV3), kFound, false};
      testdouble::PutFile(kBackupName, fixture::Unpatched(fixture::kV3), kFound);
    }
    auto& world = testdouble::TheWorld();
    world.machineByte = kMachineByte;
    const std::string& console = measured_[c.option].console;
    const std::string lead = "Disk Free Space is ";
    const size_t at = console.find(lead);
    world.freeSpace = at == std::string::npos ? 0 : std::stoull(console.substr(at + lead.size()));
    const auto host = testdouble::RunProgram(Tail(c.option));
    e.console = host.console;
    e.exitCode = host.exitCode;
    for (const auto& file : testdouble::TheWorld().files) {
      e.after[file.name] = {file.name, file.bytes, file.stamp, file.readOnly};
    }
    return e;
  }

  // Runs each verdict of a sweep; prints its figures.
  static void ExpectSweepHolds(Sweep sweep) {
    int runs = 0;
    int violations = 0;
    int windows = 0;
    int fatCopies = 0;
    for (const auto& c : options_) {
      SCOPED_TRACE(Tail(c.option));
      const Expected e = Core(c);
      int optionRuns = 0;
      for (const auto& [n, o] : outcomes_[{sweep, c.option}]) {
        const Verdict v = Judge(sweep, n, e, o);
        ++runs;
        ++optionRuns;
        windows += v.renameWindow ? 1 : 0;
        fatCopies += v.fatCopiesDiffer ? 1 : 0;
        if (v.violations.empty()) continue;
        ++violations;
        std::string text;
        for (const auto& line : v.violations) text += "\n  " + line;
        ADD_FAILURE() << kSweepNames[static_cast<int>(sweep)] << " " << n << ":" << text
                      << "\n  last line: " << judge::LastLine(o.console);
      }
      EXPECT_GT(optionRuns, 0);
    }
    std::printf(
        "%s: %d runs, %d with violations, %d in the rename window, %d with the FAT copies "
        "differing\n",
        kSweepNames[static_cast<int>(sweep)], runs, violations, windows, fatCopies);
  }

  static std::string root_;
  static std::string failure_;
  static const std::vector<OptionCase> options_;
  static std::map<char, Outcome> measured_;
  static std::map<std::pair<Sweep, char>, std::map<int, Outcome>> outcomes_;
  static std::vector<std::pair<std::string, freedos::VolumeCheck>> breakFloppies_;
  static std::mutex mutex_;

  friend void PrintBench();
};

std::string FreeDosSweeps::root_;
std::string FreeDosSweeps::failure_;
const std::vector<OptionCase> FreeDosSweeps::options_ = OptionCases();
std::map<char, Outcome> FreeDosSweeps::measured_;
std::map<std::pair<Sweep, char>, std::map<int, Outcome>> FreeDosSweeps::outcomes_;
std::vector<std::pair<std::string, freedos::VolumeCheck>> FreeDosSweeps::breakFloppies_;
std::mutex FreeDosSweeps::mutex_;

// The measured runs are whole runs: transcript, exit code and files as the
// host core gives them, and no fault put in.
TEST_F(FreeDosSweeps, EachMainOptionUnderTheLauncherRunsAsTheHostCore) {
  ASSERT_EQ(failure_, "");
  for (const auto& c : options_) {
    SCOPED_TRACE(Tail(c.option));
    const Outcome& o = measured_[c.option];
    ASSERT_EQ(o.failure, "");
    ASSERT_EQ(o.status, freedos::kStoppedByBatch)
        << hostfiles::ReadFile(root_ + "/M" + c.option + "0/qemu.log");
    ASSERT_TRUE(o.record.Present());
    const Expected e = Core(c);
    EXPECT_EQ(o.console, e.console);
    EXPECT_EQ(o.record.Number("exit"), e.exitCode);
    EXPECT_EQ(o.record.Number("type"), 0);
    EXPECT_GT(o.record.Number("writes"), 0);
    const auto left = ByName(o.left);
    ASSERT_EQ(left.size(), e.after.size());
    for (const auto& [name, file] : e.after) {
      ASSERT_EQ(left.count(name), 1u) << name;
      EXPECT_TRUE(left.at(name).bytes == file.bytes) << name;
      EXPECT_EQ(left.at(name).stamp, file.stamp) << name;
    }
    EXPECT_TRUE(o.check.complaints.empty() && o.check.status == 0);
  }
}

TEST_F(FreeDosSweeps, ABreakBeforeEveryInt21hCallEndsWith255AndKeepsTheFilesWhole) {
  ASSERT_EQ(failure_, "");
  ExpectSweepHolds(Sweep::kBreak);
  for (const auto& [id, check] : breakFloppies_) {
    std::string text;
    for (const auto& line : check.complaints) text += " " + line;
    EXPECT_TRUE(check.status == 0 && check.complaints.empty())
        << id << ": fsck.fat " << check.status << text;
  }
  // The first call, the version check, made before anything else.
  const auto& first = outcomes_[{Sweep::kBreak, 'P'}][1];
  EXPECT_EQ(first.record.Number("exit"), kBreakExit);
  EXPECT_EQ(first.record.Number("taken"), 1);
}

TEST_F(FreeDosSweeps, AFailedDiskRequestAtEveryReadAndWriteKeepsTheDriver) {
  ASSERT_EQ(failure_, "");
  ExpectSweepHolds(Sweep::kDiskError);
}

TEST_F(FreeDosSweeps, APowerCutBeforeEveryWriteLosesNeitherDriver) {
  ASSERT_EQ(failure_, "");
  ExpectSweepHolds(Sweep::kPowerCut);
}

// The benchmark: each main option's INT 21h calls and INT 13h requests on a
// fresh floppy, run from the prompt with B: current, next to the least a run
// could do: the driver's sectors read once, the output's written once with
// one directory and two FAT sectors.
void PrintBench() {
  FreeDosSweeps::Measure(Start::kBatch);
  if (!FreeDosSweeps::failure_.empty()) {
    std::printf("%s\n", FreeDosSweeps::failure_.c_str());
    return;
  }
  const uint32_t sectors = (fixture::kV3.size + kSectorBytes - 1) / kSectorBytes;
  std::printf("driver %u bytes, %u sectors, on a 1.44 MB floppy\n", fixture::kV3.size, sectors);
  std::printf("option  INT21h  reads(sectors)  writes(sectors)  floor reads  floor writes  exit\n");
  for (const auto& c : FreeDosSweeps::options_) {
    const Outcome& o = FreeDosSweeps::measured_[c.option];
    const Record& r = o.record;
    if (!o.failure.empty() || r.Number("exit") < 0) {
      std::printf("  /%c    not measured: %s (QEMU status %d)\n", c.option,
                  o.failure.empty() ? "no result file" : o.failure.c_str(), o.status);
      continue;
    }
    std::printf("  /%c    %4d     %3d (%3d)       %3d (%3d)         %3u          %3u       %d\n",
                c.option, r.Number("calls"), r.Number("reads"), r.Number("rsectors"),
                r.Number("writes"), r.Number("wsectors"), sectors, sectors + 3, r.Number("exit"));
  }
  dossuite::RemoveSuiteFolder(FreeDosSweeps::root_);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  if (access(freedos::FloppyPath(), R_OK) != 0) {
    std::printf(
        "FreeDOS suite skipped: no FreeDOS floppy at %s; give one with "
        "BAUDLIFT_FREEDOS_IMAGE=/path/to/freedos722.img tools/run_tests.sh (docs/DEVELOPERS.md)\n",
        freedos::FloppyPath());
    return kSkipped;
  }
  if (argc == 2 && std::string(argv[1]) == "--bench") {
    PrintBench();
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// What the DOS emulator suites share: cases laid out as folders, drive C
// with the program, its keys and one batch file that runs the cases, each
// run's transcript and exit code recorded on drive C and read back, and the
// comparison of every result with the program's core run on the host
// against the test double.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/platform_double.h"
#include "support/scenarios.h"

namespace dossuite {

struct DosCase {
  char drive;          // where the case's folder lies
  std::string folder;  // 8.3 name, also the prefix of its transcripts
  scenario::Scenario scenario;
  // Faults the host core needs to meet what the emulated disk does.
  std::vector<testdouble::Fault> faults = {};
};

// The scenario table, each scenario in a folder of its own (S0, S1, ...) on
// `drive`, added to `cases`.
void AddScenarioCases(char drive, std::vector<DosCase>* cases);
// A read-only driver and a read-only output on C:, refused as DOS refuses a
// file with the read-only attribute (and the emulators' ordinary user a
// file it may not write), added to `cases`.
void AddReadOnlyCases(std::vector<DosCase>* cases);

// A fresh folder under /tmp for all a suite lays out, open to the ordinary
// user; the suite's programs told that local time is UTC, as the stamps of
// the cases are.
std::string MakeSuiteFolder(const std::string& suite);
// Removes it once every test passed, unless BAUDLIFT_KEEP is set.
void RemoveSuiteFolder(const std::string& folder);

// The files of a folder of a FAT volume ("" for the root), read with
// mtools: names, bytes, stamps and the read-only attribute. A file whose
// clusters mtools cannot follow holds "(unreadable)". `scratch` is a folder
// the copies may go to.
std::vector<hostfiles::LeftFile> FilesOnVolume(const std::string& volume, const std::string& folder,
                                               const std::string& scratch);

// Drive C as a host folder: CODE.BAT, which records the exit code of the
// last program in C:\T\RC.TXT by a descending ladder, the only way a DOS
// batch file can tell the exact code, and the folders K for the keys and T
// for the transcripts.
void LayOutDriveC(const std::string& driveC);
// BAUDLIFT.EXE as built, in a host folder.
void PutProgram(const std::string& folder);
// RUN.BAT on drive C: `lines`, then back to the root of C.
void WriteRunBatch(const std::string& driveC, const std::string& lines);

// The case's files in a host folder, with their stamps.
void PutCaseFiles(const std::string& folder, const DosCase& c);
// The keys of every run of the case, in drive C's folder K.
void PutKeyFiles(const std::string& driveC, const DosCase& c);

// Batch lines for one run: `command`'s transcript to C:\T\<id>.TXT, its exit
// code to C:\T\<id>.RC.
std::string RecordedRun(const std::string& command, const std::string& id);
// Batch lines for every run of a case, each taking its keys from C:\K, with
// the program named as `program`.
std::string RunLines(const DosCase& c, const std::string& program = "C:\\BAUDLIFT.EXE");
std::string RunId(const DosCase& c, size_t run);

// Expects the run recorded as `id` in `transcripts` (C:\T as a host folder)
// to have written `console` and ended with `exitCode`.
void ExpectRecorded(const std::string& transcripts, const std::string& id,
                    const std::string& console, int exitCode);

struct Compare {
  uint8_t machineByte;
  bool stamps;    // the emulated disk keeps the stamps the program sets
  bool readOnly;  // the files left tell their read-only attribute
};

// Runs the case through the host core and expects the same transcripts and
// exit codes as recorded in `transcripts`, and the same files.
void ExpectLikeHostCore(const DosCase& c, const std::string& transcripts,
                        const std::vector<hostfiles::LeftFile>& left, const Compare& compare);

}  // namespace dossuite

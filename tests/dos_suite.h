// What the two DOS emulator suites share: cases laid out as folders, one
// batch file that runs them all with their keys and transcripts on drive C,
// the exit-code ladder, and the comparison of every result with the
// program's core run on the host against the test double.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "host_files.h"
#include "platform_double.h"
#include "scenarios.h"

namespace dossuite {

struct DosCase {
  char drive;          // where the case's folder lies
  std::string folder;  // 8.3 name, also the prefix of its transcripts
  scenario::Scenario scenario;
  // Faults the host core needs to meet what the emulated disk does.
  std::vector<testdouble::Fault> faults = {};
};

// CODE.BAT: records the exit code of the last program in C:\T\RC.TXT, by a
// descending ladder, the only way a DOS batch file can tell the exact code.
std::string ExitCodeLadder();
// Batch lines for every run of a case; its keys go to C:\K, its transcript
// and exit code to C:\T, as RunId(c, run) + ".TXT" and ".RC".
std::string RunLines(const DosCase& c);
std::string RunId(const DosCase& c, size_t run);
std::vector<std::pair<std::string, std::string>> KeyFiles(const DosCase& c);

struct Compare {
  uint8_t machineByte;
  bool stamps;    // the emulated disk keeps the stamps the program sets
  bool readOnly;  // the files left tell their read-only attribute
};

// Runs the case through the host core and expects the same transcripts and
// exit codes as in `transcripts` (C:\T as a host folder), and the same files.
void ExpectLikeHostCore(const DosCase& c, const std::string& transcripts,
                        const std::vector<hostfiles::LeftFile>& left, const Compare& compare);

}  // namespace dossuite

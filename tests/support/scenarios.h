// Whole runs of the program: the files found, one or more command lines, the
// expected transcripts and exit codes, and every file left with its stamp.
// The same table runs against the test double and against the host program.
#pragma once

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/fixture_builder.h"

namespace scenario {

// Stands for the free-space figure in an expected transcript.
constexpr char kFreeSpace[] = "{FREE}";

struct CaseFile {
  std::string name;
  fixture::Image bytes;
  uint32_t stamp;
  bool readOnly = false;
};

struct Run {
  std::string commandTail;
  std::string keys;
  std::string console;
  int exitCode;
};

struct Scenario {
  std::string name;
  std::vector<CaseFile> before;
  std::vector<Run> runs;
  std::vector<CaseFile> after;  // sorted by name
};

const std::vector<Scenario>& All();

// Names a scenario in test output.
inline void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

std::string WithFreeSpace(const std::string& console, uint64_t freeBytes);

}  // namespace scenario

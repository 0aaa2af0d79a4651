// The contract every platform's folder store keeps, as one table of cases:
// each platform's runner runs them against its own store, in an empty
// current folder, with the time zone UTC.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace folder_cases {

// The runner's hands on the folder, behind the store's back.
struct Folder {
  void (*make)(const std::string& name, const std::string& content);
  std::string (*content)(const std::string& name);
  // Every name of the folder, sorted, in the spelling the folder holds.
  std::vector<std::string> (*names)();
  // A file's modification time in seconds since 1970, UTC.
  void (*setWritten)(const std::string& name, int64_t seconds);
  int64_t (*written)(const std::string& name);
};

// Reports one failed check: where, and what was found.
using Fail = void (*)(const char* file, int line, const std::string& what);

struct Case {
  const char* name;
  void (*run)(const Folder& folder, Fail fail);
};

extern const std::vector<Case> kCases;

}  // namespace folder_cases
